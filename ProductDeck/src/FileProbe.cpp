/*
 * Answers file-system questions without throwing. PathSize and IsRegularFile turn a failed
 * SharedDefs::StatOf into no value or false, and AbsNormPath builds on the lexical NormPath.
 */
#include "FileProbe.h"

#include <filesystem>
#include <system_error>

#include "SharedDefs/FileStat.h"

namespace fs = std::filesystem;

namespace ProductDeck {

std::optional<std::int64_t> PathSize(const std::string& path) {
    const auto st = SharedDefs::StatOf(path);
    if (!st) return std::nullopt;
    return static_cast<std::int64_t>(st->st_size);
}

bool IsRegularFile(const std::string& path) {
    const auto st = SharedDefs::StatOf(path);
    return st && S_ISREG(st->st_mode);
}

std::string NormPath(const std::string& path) {
    if (path.empty()) return ".";
    std::string out = fs::path(path).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out.empty() ? "." : out;
}

std::string AbsNormPath(const std::string& path) {
    std::error_code ec;
    // current_path is called with the error_code overload, so a failure leaves cwd empty instead
    // of throwing; cwd / p is then just p, and the result stays relative.
    fs::path cwd = fs::current_path(ec);
    if (path.empty()) return NormPath(cwd.string());
    fs::path p(path);
    return NormPath(p.is_absolute() ? path : (cwd / p).string());
}

} // namespace ProductDeck
