#include "NamedFileFinder.h"

#include <sys/stat.h>

#include <utility>

namespace SetupArgs {

namespace {

bool IsFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

NamedFileFinder::NamedFileFinder(std::string cfgDir, std::string toolDir, Platform plat)
    : cfgDir_(cfgDir.empty() ? "." : std::move(cfgDir)), toolDir_(std::move(toolDir)), plat_(plat) {}

const NamedFileFinder::Reach& NamedFileFinder::ReachOf(std::string_view folderPart) {
    const auto known = reach_.find(folderPart);
    if (known != reach_.end()) return known->second;
    const std::string folder(folderPart);
    Reach reach;
    if (IsAbsPath(folder, plat_)) {
        // An absolute value is looked up as written, so is its folder.
        reach.abs = IsFolder(folder);
    } else {
        const auto under = [&](const std::string& base) {
            return IsFolder(folder.empty() ? NormPath(base, plat_) : ResolveAgainst(base, folder, plat_));
        };
        reach.cfg = under(cfgDir_);
        reach.tool = !toolDir_.empty() && under(toolDir_);
    }
    return reach_.emplace(folder, reach).first->second;
}

void NamedFileFinder::TryPath(std::string path) {
    if (!tried_.insert(path).second || !IsFile(path)) return;
    files_.push_back(std::move(path));
}

void NamedFileFinder::Try(std::string_view value) {
    if (value.empty()) return;
    const bool abs = IsAbsPath(value, plat_);
    // A last part that is a plain name joins its folder's normal form as it
    // stands, so the folder decides for it; other values are looked up whole,
    // as is one with a NUL byte (the system reads its path only up to there).
    const std::size_t cut = plat_ == Platform::Linux ? value.rfind('/') : std::string_view::npos;
    const std::string_view last = cut == std::string_view::npos ? value : value.substr(cut + 1);
    const bool byFolder = plat_ == Platform::Linux && !last.empty() && last != "." && last != ".." &&
                          value.find('\0') == std::string_view::npos;
    Reach reach{true, true, !toolDir_.empty()};
    if (byFolder) reach = ReachOf(cut == std::string_view::npos ? std::string_view() : value.substr(0, cut + 1));
    if (abs) {
        if (reach.abs) TryPath(std::string(value));
        return;
    }
    if (!reach.cfg && !reach.tool) return;
    const std::string relative(value);
    if (reach.cfg) TryPath(ResolveAgainst(cfgDir_, relative, plat_));
    if (reach.tool) TryPath(ResolveAgainst(toolDir_, relative, plat_));
}

} // namespace SetupArgs
