// A product's base ini as product selection generation takes it from a
// package: the path conversion settings and the coherence rules on any text
// the ini reader accepts, then every key that would be copied. Each is
// either refused (a result code, or a failure that ends the generation
// before anything is written) or gives a value that the top configuration
// file writes and reads back as it holds it. A key the conversion names
// becomes its folder joined with the value as the reader gives it: the base
// ini's folder for a file-folder pair, the tool folder for a tool-folder
// pair (which wins when both name the key); an absolute or empty value stays
// as it is.
#include "Journal/Paths.h"
#include "QuietLogs.h"
#include "Require.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/Blanks.h"
#include "prodsel/BaseIniPathConv.h"
#include "prodsel/ProdSel.h"
#include "regen/ItemEdits.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

using Fuzz::Require;
using SetupArgs::IniError;
using SetupArgs::IniFile;

namespace {

std::string StoredForm(std::string_view value) {
    std::string out;
    for (std::size_t start = 0;;) {
        const std::size_t nl = value.find('\n', start);
        if (start != 0) out += '\n';
        out += SharedDefs::TrimBlanks(value.substr(start, nl == std::string_view::npos ? nl : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out.substr(0, out.find_last_not_of(SharedDefs::kBlanks) + 1);
}

bool Names(const std::map<std::string, std::string>& pairs, const std::string& section, const std::string& key) {
    const auto it = pairs.find(section);
    return it != pairs.end() && it->second == key;
}

// folder joined with value, lexically normalised, no separator at the end;
// an absolute or empty value as it is.
std::string Joined(const std::string& folder, const std::string& value) {
    if (value.empty() || value.front() == '/') return value;
    std::string out = (std::filesystem::path(folder) / value).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IniFile basecf;
    try {
        basecf.ReadString(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const IniError&) {
        return 0;
    }
    SetupArgs::BaseIniCoherentChk(basecf);
    SetupArgs::BaseIniPathConvPara conv("/base/dir/uart.ini");
    try {
        if (conv.ParsePathConvCfg(basecf) != 0) return 0;
    } catch (const IniError&) {
        return 0; // a pair list whose "%" cannot be expanded
    }
    IniFile top;
    for (const std::string& section : basecf.Sections()) {
        for (const std::string& key : basecf.OwnOptions(section)) {
            if (conv.ChkCfgKeyForPathConv(section, key) == 1) continue;
            try {
                if (conv.DoConvPath(basecf, section, key) != 0) continue;
            } catch (const IniError&) {
                continue; // a value with a "%" that is no reference
            }
            const std::string value = conv.pathconv_result_val;
            if (conv.path_convert_cfg_avail_val == 1) {
                if (Names(conv.pathconv_to_tool_basedir_pairs_dict, section, key))
                    Require(value == Joined(Journal::GetPyExeScriptDir(), basecf.Get(section, key)),
                            "a tool-folder value is the tool folder joined with it");
                else if (Names(conv.pathconv_to_file_basedir_pairs_dict, section, key))
                    Require(value == Joined("/base/dir", basecf.Get(section, key)),
                            "a file-folder value is the base ini's folder joined with it");
            }
            try {
                SetupArgs::RegenItemTestAndSetVal(top, section, key, value);
            } catch (const IniError&) {
                continue; // a name the writer cannot write: the generation fails, nothing is written
            }
            // The document stores a value without blanks at either end of
            // each line, and without the empty lines at its end.
            const std::string held = top.Get(section, key);
            Require(held == StoredForm(value), "the document holds the copied value as it stores values");
            IniFile again;
            again.ReadString(top.WriteString());
            Require(again.Get(section, key) == held, "a copied value reads back from the written file");
            Require(SetupArgs::RegenItemTestAndSetVal(top, section, key, held) == 0, "setting it again is no change");
        }
    }
    return 0;
}
