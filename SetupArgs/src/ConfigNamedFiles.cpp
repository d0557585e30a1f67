#include "SetupArgs/ConfigNamedFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>
#include <string_view>

#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/InputFile.h"

namespace SetupArgs {

namespace {

// A configuration names a few dozen files; a text of many values gives no
// more than this.
constexpr std::size_t kMaxNamed = 1024;
// Values looked at: a configuration has a few hundred; a text that makes
// every DEFAULT key seen in thousands of sections is cut here.
constexpr std::size_t kMaxValues = 16384;
// Refused lines passed over, and bytes read all told, before a text is given
// up: each pass reads the whole text again.
constexpr std::size_t kMaxPasses = 64;
constexpr std::size_t kMaxBytesRead = std::size_t{256} << 20;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Makes the line numbered as the reader numbers it (after a byte-order mark,
// lines ending in "\n", "\r\n" or a lone "\r") a comment, which the reader
// passes over everywhere, also inside a continued value; the numbers of the
// lines after it stay.
void PassOver(std::string& text, std::size_t line) {
    std::size_t start = std::string_view(text).starts_with(kBom) ? kBom.size() : 0;
    for (std::size_t n = 1; n < line; ++n) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) return;
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    const std::size_t end = text.find_first_of("\r\n", start);
    text.replace(start, (end == std::string::npos ? text.size() : end) - start, ";");
}

std::optional<IniFile> ReadPassingOver(std::string text, const std::string& source) {
    std::size_t bytesRead = 0;
    for (std::size_t pass = 1;; ++pass) {
        bytesRead += text.size();
        IniFile ini;
        try {
            ini.ReadString(text, source);
            return ini;
        } catch (const IniError& e) {
            // Without a line (references that expand too far) there is
            // nothing to pass over.
            if (e.line() == 0 || pass == kMaxPasses || bytesRead > kMaxBytesRead) return std::nullopt;
            PassOver(text, e.line());
        }
    }
}

bool IsFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The values of every key of every section, DEFAULT first, as the load would
// get them; a value the reader cannot give is left out.
std::vector<std::string> ValuesOf(const IniFile& ini) {
    std::vector<std::string> sections = ini.Sections();
    sections.insert(sections.begin(), std::string(IniFile::DefaultSection));
    std::vector<std::string> values;
    std::size_t looked = 0;
    for (const std::string& section : sections) {
        for (const std::string& key : ini.Options(section)) {
            if (++looked > kMaxValues) return values;
            try {
                values.push_back(ini.Get(section, key));
            } catch (const IniError&) {
            }
        }
    }
    return values;
}

} // namespace

std::vector<std::string> FilesNamedInConfig(const std::string& cfgfile) {
    std::string text;
    try {
        text = SharedDefs::ReadInputText(cfgfile, SharedDefs::kSmallFileCap);
    } catch (const std::exception&) {
        return {};
    }
    const std::optional<IniFile> ini = ReadPassingOver(std::move(text), cfgfile);
    if (!ini) return {};

    const Platform plat = HostPlatform();
    std::string toolDir;
    try {
        toolDir = GetPyExeScriptDir();
    } catch (const std::exception&) {
    }
    const std::string cfgDir = DirPart(cfgfile, plat);
    std::vector<std::string> named;
    const auto add = [&](const std::string& path) {
        if (named.size() < kMaxNamed && IsFile(path) && std::find(named.begin(), named.end(), path) == named.end())
            named.push_back(path);
    };
    for (const std::string& value : ValuesOf(*ini)) {
        const std::string converted = TransPlatPath(value, plat);
        for (const std::string* form : {&value, &converted}) {
            if (form->empty() || (form == &converted && converted == value)) continue;
            if (IsAbsPath(*form, plat)) {
                add(*form);
                continue;
            }
            add(ResolveAgainst(cfgDir.empty() ? "." : cfgDir, *form, plat));
            if (!toolDir.empty()) add(ResolveAgainst(toolDir, *form, plat));
        }
    }
    return named;
}

} // namespace SetupArgs
