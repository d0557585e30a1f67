#include "SharedDefs/SameFile.h"

#include <sys/stat.h>

#include <filesystem>

namespace SharedDefs {

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinkHops = 40;

} // namespace

std::string WillBePath(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) return "";
    std::error_code ec;
    // Resolves every part that exists; a dangling link in the last place is
    // left as a name, and followed here by hand.
    fs::path at = fs::weakly_canonical(fs::absolute(path, ec), ec);
    for (int hop = 0; !ec && hop <= kMaxLinkHops; ++hop) {
        struct stat st{};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at.string();
        const fs::path to = fs::read_symlink(at, ec);
        if (ec) break;
        at = fs::weakly_canonical(to.is_absolute() ? to : at.parent_path() / to, ec);
    }
    return "";
}

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec) && !ec;
    const std::string ca = WillBePath(a);
    return !ca.empty() && ca == WillBePath(b);
}

} // namespace SharedDefs
