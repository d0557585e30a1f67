#include "FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace SetupArgs {

namespace {

// Local file systems whose lookups match a name byte for byte, but for a
// folder that folds case, which the probe below finds. On the others (FAT,
// NTFS, network and user-space file systems, ...) a lookup may find a name
// the folder lists in another form, so each name is looked up.
bool NamesAreBytes(decltype(statfs::f_type) type) {
    switch (type) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC: return true;
    default: return false;
    }
}

bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// name with the case of its ASCII letters turned; name itself when it has none.
std::string CaseTurned(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

std::optional<FolderEntries> FolderEntries::Read(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct statfs fs{};
    if (::fstatfs(fd, &fs) != 0 || !NamesAreBytes(fs.f_type)) {
        ::close(fd);
        return std::nullopt;
    }
    const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    FolderEntries entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) return std::nullopt;
            break;
        }
        if (!IsDots(entry->d_name)) entries.types_.emplace(entry->d_name, entry->d_type);
    }
    if (entries.types_.empty()) return entries;
    // One name the folder does not list, a listed one in other case, must
    // not be found: a folder that folds case finds it, and one that cannot
    // be searched finds nothing else either (EACCES).
    for (const auto& listed : entries.types_) {
        const std::string other = CaseTurned(listed.first);
        if (other == listed.first || entries.types_.count(other) != 0) continue;
        struct stat st{};
        if (::fstatat(::dirfd(dir.get()), other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return std::nullopt;
        return entries;
    }
    return std::nullopt;
}

FolderEntries::Found FolderEntries::Find(std::string_view name) const {
    const auto entry = types_.find(name);
    if (entry == types_.end()) return Found::No;
    switch (entry->second) {
    case DT_DIR: return Found::No;
    case DT_LNK:
    case DT_UNKNOWN: return Found::Ask;
    default: return Found::File;
    }
}

} // namespace SetupArgs
