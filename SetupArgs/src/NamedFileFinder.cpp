#include "NamedFileFinder.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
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

NamedFileFinder::NamedFileFinder(std::vector<std::string> folders, Platform plat) : plat_(plat) {
    for (std::string& folder : folders)
        if (!folder.empty() && std::find(folders_.begin(), folders_.end(), folder) == folders_.end())
            folders_.push_back(std::move(folder));
    if (folders_.size() > kMaxFolders) throw std::invalid_argument("NamedFileFinder: too many folders");
}

const NamedFileFinder::Reach& NamedFileFinder::ReachOf(std::string_view folderPart) {
    const auto known = reach_.find(folderPart);
    if (known != reach_.end()) return known->second;
    const std::string folder(folderPart);
    Reach reach;
    if (IsAbsPath(folder, plat_)) {
        // An absolute value is looked up as written, so is its folder.
        reach.abs = IsFolder(folder);
    } else {
        for (std::size_t i = 0; i < folders_.size(); ++i) {
            const std::string& base = folders_[i];
            std::string within = folder.empty() ? NormPath(base, plat_) : ResolveAgainst(base, folder, plat_);
            if (IsFolder(within)) reach.under |= std::uint32_t{1} << i;
            reach.norm.push_back(std::move(within));
        }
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
    if (!byFolder) {
        if (abs) TryPath(std::string(value));
        else
            for (const std::string& base : folders_) TryPath(ResolveAgainst(base, std::string(value), plat_));
        return;
    }
    const std::string_view folderPart = cut == std::string_view::npos ? std::string_view() : value.substr(0, cut + 1);
    const Reach& reach = ReachOf(folderPart);
    if (abs) {
        if (reach.abs) TryIn(std::string(folderPart), last, std::string(value));
        return;
    }
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (!(reach.under & (std::uint32_t{1} << i))) continue;
        // What normalising the whole path gives, without normalising it again.
        const std::string& within = reach.norm[i];
        if (within == ".") TryIn(within, last, std::string(last));
        else TryIn(within, last, within + (within.back() == '/' ? "" : "/") + std::string(last));
    }
}

void NamedFileFinder::TryIn(const std::string& folder, std::string_view name, std::string path) {
    if (!tried_.insert(path).second) return;
    auto [at, fresh] = entries_.try_emplace(folder);
    if (fresh) at->second = FolderEntries::Read(folder);
    const FolderEntries::Found found = at->second ? at->second->Find(name) : FolderEntries::Found::Ask;
    if (found == FolderEntries::Found::No || (found == FolderEntries::Found::Ask && !IsFile(path))) return;
    files_.push_back(std::move(path));
}

} // namespace SetupArgs
