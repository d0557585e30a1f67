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
        if (IsFolder(folder)) reach.abs = FolderAt(folder);
    } else {
        for (const std::string& base : folders_) {
            std::string within = folder.empty() ? NormPath(base, plat_) : ResolveAgainst(base, folder, plat_);
            reach.in.push_back(IsFolder(within) ? FolderAt(std::move(within)) : nullptr);
        }
    }
    return reach_.emplace(folder, std::move(reach)).first->second;
}

const NamedFileFinder::Folder* NamedFileFinder::FolderAt(std::string path) {
    const auto [at, fresh] = listed_.try_emplace(path);
    if (fresh) at->second = Folder{path, FolderEntries::Read(path)};
    return &at->second;
}

void NamedFileFinder::TryPath(std::string path) {
    if (!tried_.insert(path).second || !IsFile(path)) return;
    files_.push_back(std::move(path));
}

void NamedFileFinder::TryIn(const Folder& folder, std::string_view name) {
    // Most names a large text holds name nothing: those cost no path.
    const FolderEntries::Found found = folder.entries ? folder.entries->Find(name) : FolderEntries::Found::Ask;
    if (found == FolderEntries::Found::No) return;
    // What normalising the whole path gives, without normalising it again;
    // an absolute folder part ends with "/", and joins as written.
    const std::string& at = folder.path;
    std::string path = at == "." ? std::string(name) : at + (at.back() == '/' ? "" : "/") + std::string(name);
    if (!tried_.insert(path).second || (found == FolderEntries::Found::Ask && !IsFile(path))) return;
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
    const Reach& reach = ReachOf(cut == std::string_view::npos ? std::string_view() : value.substr(0, cut + 1));
    if (abs) {
        if (reach.abs) TryIn(*reach.abs, last);
        return;
    }
    for (const Folder* folder : reach.in)
        if (folder) TryIn(*folder, last);
}

} // namespace SetupArgs
