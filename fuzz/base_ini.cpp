// A product's base ini as product selection generation takes it from a
// package: the path conversion settings and the coherence rules on any text
// the ini reader accepts, then every key that would be copied. Each is
// either refused (a result code, or a failure that ends the generation
// before anything is written) or gives a value that the top configuration
// file writes and reads back as it holds it.
#include "QuietLogs.h"
#include "Require.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/Blanks.h"
#include "prodsel/BaseIniPathConv.h"
#include "prodsel/ProdSel.h"
#include "regen/ItemEdits.h"

#include <cstddef>
#include <cstdint>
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
