#include "SetupArgs/ConfigNamedFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <string_view>

#include "SetupArgs/PathRules.h"
#include "SharedDefs/InputFile.h"

namespace SetupArgs {

namespace {

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The value of a "key = value" or "key: value" line, or "".
std::string_view ValueOf(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') return {};
    const std::size_t at = line.find_first_of("=:");
    if (at == std::string_view::npos) return {};
    std::string_view value = Trim(line.substr(at + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// A configuration names a few dozen files; a text of many lines gives no
// more than this.
constexpr std::size_t kMaxNamed = 1024;

bool Exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

std::vector<std::string> FilesNamedInConfig(const std::string& cfgfile) {
    std::string text;
    try {
        text = SharedDefs::ReadInputText(cfgfile, SharedDefs::kSmallFileCap);
    } catch (const std::exception&) {
        return {};
    }
    const Platform plat = HostPlatform();
    std::string toolDir;
    try {
        toolDir = GetPyExeScriptDir();
    } catch (const std::exception&) {
    }
    const std::string cfgDir = DirPart(cfgfile, plat);
    std::vector<std::string> named;
    const auto add = [&](const std::string& path) {
        if (Exists(path) && std::find(named.begin(), named.end(), path) == named.end()) named.push_back(path);
    };
    std::string_view rest = text;
    while (!rest.empty() && named.size() < kMaxNamed) {
        const std::size_t end = rest.find('\n');
        const std::string value = TransPlatPath(std::string(ValueOf(rest.substr(0, end))), plat);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (value.empty()) continue;
        if (IsAbsPath(value, plat)) {
            add(value);
            continue;
        }
        add(ResolveAgainst(cfgDir.empty() ? "." : cfgDir, value, plat));
        if (!toolDir.empty()) add(ResolveAgainst(toolDir, value, plat));
    }
    return named;
}

} // namespace SetupArgs
