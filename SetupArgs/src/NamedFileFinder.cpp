#include "NamedFileFinder.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace SetupArgs {

namespace {

// What reading a folder costs, in lookups of one name: a few for opening and
// reading it at all, and one for about every 128 bytes its size gives, which
// on the file systems FolderEntries reads grows with its entries (an entry
// takes 20 to 40 bytes; a lookup costs as much as taking in 4 or 5 of them).
constexpr std::size_t kReadLookups = 4;
constexpr std::size_t kBytesPerLookup = 128;

} // namespace

NamedFileFinder::NamedFileFinder(std::vector<std::string> folders, Platform plat, std::size_t budget)
    : plat_(plat), budget_(budget) {
    for (std::string& folder : folders)
        if (!folder.empty() && std::find(folders_.begin(), folders_.end(), folder) == folders_.end())
            folders_.push_back(std::move(folder));
    if (folders_.size() > kMaxFolders) throw std::invalid_argument("NamedFileFinder: too many folders");
}

bool NamedFileFinder::IsFile(const std::string& path) {
    ++spent_;
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The size of the folder at path, nothing when there is none.
std::optional<std::size_t> NamedFileFinder::FolderBytes(const std::string& path) {
    ++spent_;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
}

void NamedFileFinder::Resolve(Reach& reach, const std::string& folder) {
    reach.resolved = true;
    reach.onlyName.clear();
    if (IsAbsPath(folder, plat_)) {
        // An absolute value is looked up as written, so is its folder.
        if (const auto bytes = FolderBytes(folder)) reach.abs = FolderAt(folder, *bytes);
        return;
    }
    for (const std::string& base : folders_) {
        std::string within = folder.empty() ? NormPath(base, plat_) : ResolveAgainst(base, folder, plat_);
        const auto bytes = FolderBytes(within);
        reach.in.push_back(bytes ? FolderAt(std::move(within), *bytes) : nullptr);
    }
}

NamedFileFinder::Folder* NamedFileFinder::FolderAt(std::string path, std::size_t bytes) {
    const auto [at, fresh] = listed_.try_emplace(path);
    if (fresh) {
        at->second.path = std::move(path);
        at->second.readAfter = kReadLookups + bytes / kBytesPerLookup;
    }
    return &at->second;
}

void NamedFileFinder::TryPath(std::string path) {
    if (!tried_.insert(path).second || !IsFile(path)) return;
    files_.push_back(std::move(path));
}

void NamedFileFinder::TryWhole(std::string_view value, bool abs) {
    // Each value comes here once: its paths need not be kept to be tried
    // once, and TakeFiles gives a file found twice once.
    const auto tryFile = [this](std::string path) {
        if (IsFile(path)) files_.push_back(std::move(path));
    };
    if (abs) tryFile(std::string(value));
    else
        for (const std::string& base : folders_) tryFile(ResolveAgainst(base, std::string(value), plat_));
}

std::vector<std::string> NamedFileFinder::TakeFiles() {
    std::vector<std::string> files;
    std::unordered_set<std::string_view> seen;
    for (const std::string& file : files_)
        if (seen.insert(file).second) files.push_back(file);
    files_.clear();
    return files;
}

void NamedFileFinder::TryIn(Folder& folder, std::string_view name) {
    // Read once the lookups have cost what reading costs; a folder that
    // cannot be listed (FolderEntries) goes on being looked in name by name.
    if (!folder.readTried && folder.lookups >= folder.readAfter) {
        folder.readTried = true;
        spent_ += folder.readAfter;
        folder.entries = FolderEntries::Read(folder.path);
    }
    // Most names a large text holds name nothing: those cost no path.
    const FolderEntries::Found found = folder.entries ? folder.entries->Find(name) : FolderEntries::Found::Ask;
    if (found == FolderEntries::Found::No) return;
    // What normalising the whole path gives, without normalising it again;
    // an absolute folder part ends with "/", and joins as written.
    const std::string& at = folder.path;
    std::string path = at == "." ? std::string(name) : at + (at.back() == '/' ? "" : "/") + std::string(name);
    if (!tried_.insert(path).second) return;
    if (found == FolderEntries::Found::Ask) {
        if (!folder.entries) ++folder.lookups;
        if (!IsFile(path)) return;
    }
    files_.push_back(std::move(path));
}

void NamedFileFinder::Try(std::string_view value) {
    if (value.empty() || Exhausted()) return;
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
    auto known = reach_.find(folderPart);
    if (known == reach_.end()) known = reach_.emplace(std::string(folderPart), Reach{}).first;
    Reach& reach = known->second;
    if (!reach.resolved) {
        // One name in a folder part costs one lookup of the whole path in
        // each place; the folder is looked up once a second name comes.
        if (reach.onlyName.empty()) {
            reach.onlyName = last;
            return TryWhole(value, abs);
        }
        if (reach.onlyName == last) return; // looked up already
        Resolve(reach, known->first);
    }
    if (abs) {
        if (reach.abs) TryIn(*reach.abs, last);
        return;
    }
    for (Folder* folder : reach.in)
        if (folder) TryIn(*folder, last);
}

} // namespace SetupArgs
