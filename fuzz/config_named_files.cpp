// The files a configuration text names, for a load that stopped early: any
// text gives a list without fault; every name on it is an existing file and
// appears once; reading the same text again gives the same list.
//
// The configuration lies in a folder of its own, beside the tool folder, and
// the folder above both holds a decoy: a file that no name may reach unless it
// was resolved in the wrong folder. For a text the ini reader accepts whole,
// the list is exactly the files its values name, each value as the reader
// gives it (references expanded, DEFAULT keys in every section), with and
// without its "\" turned to "/", taken as it is when absolute and otherwise
// against the configuration's folder and the tool folder: a file found only in
// one of them must be listed, and a listed name must come from one of them.
// For a text the reader refuses, the list holds at least what a plain reading
// of its lines names: the value of every line with a separator (as written and
// without its quotes) and every line that continues a value, however many
// lines the reader refuses.
//
// Files: cfg/bl.bin, cfg/keys/priv.key, cfg/config.ini (the text), tool/tool.bin
// and decoy.bin above them.
#include "Journal/Paths.h"
#include "Require.h"
#include "ScratchDir.h"
#include "SetupArgs/ConfigNamedFiles.h"
#include "SetupArgs/IniFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using Fuzz::Require;

namespace {

namespace fs = std::filesystem;

// Far under the count of values the function looks at; a text with more
// (DEFAULT keys seen in many sections) is checked only for the plain
// properties.
constexpr std::size_t kValuesCompared = 4096;

bool IsFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// dir joined with a relative name, lexically normalised, no separator at the end.
std::string Joined(const fs::path& dir, const std::string& name) {
    std::string out = (dir / name).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string_view Trimmed(std::string_view s) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// The values a plain reading of text gives: after the first "=" or ":" of a
// line, with and without quotes around it, and a whole line indented deeper
// than the key line whose value it continues.
std::vector<std::string> PlainValues(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> values;
    bool inValue = false;
    std::size_t keyIndent = 0;
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) end = text.size();
        else if (text.substr(end, 2) == "\r\n") ++end;
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::string_view stripped = Trimmed(line);
        if (stripped.empty() || stripped.front() == '#' || stripped.front() == ';') continue;
        const std::size_t indent = line.find_first_not_of(" \t\n\v\f\r");
        const std::size_t sep = stripped.find_first_of("=:");
        const std::size_t close = stripped.rfind(']');
        if (inValue && indent > keyIndent) {
            values.emplace_back(stripped);
        } else if (stripped.front() == '[' && close != std::string_view::npos && close > 1) {
            inValue = false;
            keyIndent = indent;
            continue;
        } else if (sep != std::string_view::npos) {
            inValue = true;
            keyIndent = indent;
        }
        if (sep == std::string_view::npos) continue;
        const std::string_view value = Trimmed(stripped.substr(sep + 1));
        values.emplace_back(value);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            values.emplace_back(value.substr(1, value.size() - 2));
    }
    return values;
}

// The existing files value names, as it is and with "\" turned to "/",
// absolute or against the configuration's folder and the tool folder.
void AddFilesNamed(const std::string& value, const fs::path& cfgDir, const fs::path& toolDir,
                   std::set<std::string>& files) {
    std::string slashed = value;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    for (const std::string& form : {value, slashed}) {
        if (form.empty()) continue;
        const std::vector<std::string> candidates =
            form.front() == '/' ? std::vector<std::string>{form}
                                : std::vector<std::string>{Joined(cfgDir, form), Joined(toolDir, form)};
        for (const std::string& c : candidates)
            if (IsFile(c)) files.insert(c);
    }
}

// The files the values of text name, or nothing when the reader refuses the
// text or it has too many values to compare.
std::optional<std::set<std::string>> Expected(std::string_view text, const fs::path& cfgDir, const fs::path& toolDir) {
    SetupArgs::IniFile ini;
    try {
        ini.ReadString(text);
    } catch (const SetupArgs::IniError&) {
        return std::nullopt;
    }
    std::vector<std::string> sections = ini.Sections();
    sections.insert(sections.begin(), std::string(SetupArgs::IniFile::DefaultSection));
    std::set<std::string> files;
    std::size_t values = 0;
    for (const std::string& section : sections) {
        for (const std::string& key : ini.Options(section)) {
            if (++values > kValuesCompared) return std::nullopt;
            std::string value;
            try {
                value = ini.Get(section, key);
            } catch (const SetupArgs::IniError&) {
                continue;
            }
            AddFilesNamed(value, cfgDir, toolDir, files);
        }
    }
    return files;
}

void WriteText(const fs::path& path, std::string_view text) {
    Fuzz::ScratchDir::Write(fs::relative(path, Fuzz::ScratchDir::Path()).string(),
                            reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path cfgDir = Fuzz::ScratchDir::Path() / "cfg";
    static const fs::path toolDir = Fuzz::ScratchDir::Path() / "tool";
    static const bool ready = [] {
        fs::create_directories(cfgDir / "keys");
        fs::create_directories(toolDir);
        Journal::SetToolDir(toolDir.string());
        WriteText(cfgDir / "bl.bin", "b");
        WriteText(cfgDir / "keys" / "priv.key", "k");
        WriteText(toolDir / "tool.bin", "t");
        WriteText(Fuzz::ScratchDir::Path() / "decoy.bin", "d");
        return true;
    }();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string cfg = (cfgDir / "config.ini").string();
    WriteText(cfg, text);
    const std::vector<std::string> named = SetupArgs::FilesNamedInConfig(cfg);
    for (const std::string& path : named) {
        Require(IsFile(path), "a named file exists");
        Require(std::count(named.begin(), named.end(), path) == 1, "a named file appears once");
    }
    Require(SetupArgs::FilesNamedInConfig(cfg) == named, "the same text gives the same list");
    const std::set<std::string> listed(named.begin(), named.end());
    SetupArgs::IniFile strict;
    bool refused = false;
    try {
        strict.ReadString(text);
    } catch (const SetupArgs::IniError&) {
        refused = true;
    }
    if (refused) {
        std::set<std::string> plain;
        for (const std::string& value : PlainValues(text)) AddFilesNamed(value, cfgDir, toolDir, plain);
        for (const std::string& path : plain)
            Require(listed.count(path) == 1, "a file a plain reading of a refused text names is listed");
    }
    if (const auto expected = Expected(text, cfgDir, toolDir)) {
        for (const std::string& path : *expected)
            Require(listed.count(path) == 1, "a file a value names in the configuration or tool folder is listed");
        for (const std::string& path : listed)
            Require(expected->count(path) == 1, "a listed name was resolved in the configuration or tool folder");
    }
    return 0;
}
