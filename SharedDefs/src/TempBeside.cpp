/*
 * Makes hidden temporary names beside a target from 48 random bits, creates them exclusively, and
 * locks them by a second open. It also sweeps a folder for leftovers whose lock is free.
 */
#include "TempBeside.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <random>
#include <string_view>

#include "SharedDefs/StrFormat.h"

namespace SharedDefs::temps {

namespace {

// Twelve hex digits hold exactly the 48 bits that NameFor masks out of each random draw.
constexpr std::size_t kHexDigits = 12;
constexpr std::time_t kStaleSeconds = 60;

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether entry is ".<name>.<12 hex digits>".
bool IsTempOf(std::string_view entry, const std::string& name) {
    // For name "a.bin" (5 chars) an entry must be 5+2+12 = 19 chars, as ".a.bin.0123456789ab";
    // only lowercase digits pass, matching %012llx.
    if (entry.size() != name.size() + 2 + kHexDigits || entry[0] != '.' || entry.substr(1, name.size()) != name ||
        entry[name.size() + 1] != '.')
        return false;
    for (char c : entry.substr(name.size() + 2))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The trailing slash is kept so folder + name joins directly: "/x/y" gives "/x/", and "y"
    // gives "".
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string NameFor(const std::string& path) {
    // One engine per thread, seeded once, so threads draw without sharing state or a lock.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return FolderOf(path) + "." + NameOf(path) +
           StrFormat(".%012llx", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFULL));
}

UniqueFd HoldLock(const std::string& name) {
    UniqueFd fd = UniqueFd::Open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // An open failure passes through as invalid; an open file that someone else already locks also
    // yields invalid.
    if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return UniqueFd();
    return fd;
}

UniqueFd Create(const std::string& path, mode_t bits, std::string& tmp, UniqueFd& lock) {
    // O_EXCL refuses an existing name with EEXIST, so only that error tries a new name; any other
    // error stops at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = NameFor(path);
        UniqueFd fd = UniqueFd::Open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits);
        if (fd.valid()) {
            // The lock comes from a separate open after creation, and Create succeeds even when
            // the lock fails. A fresh file is briefly unlocked, which RemoveStale covers by its
            // age limit.
            lock = HoldLock(tmp);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    // errno is saved across the clear so the caller sees the failure of the last open.
    const int err = errno;
    tmp.clear();
    errno = err;
    return UniqueFd();
}

void RemoveStale(const std::string& path, const std::function<bool(const struct stat&)>& keep) {
    const std::string folder = FolderOf(path);
    const std::string name = NameOf(path);
    // A bare name has folder "", which is read as the current directory.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(dir)) {
        if (!IsTempOf(e->d_name, name)) continue;
        const std::string tmp = folder + e->d_name;
        // Only a regular file is opened (never a device in its place); the
        // file itself, as opened, is what is judged: a name is only a name,
        // and may be a file of the run's.
        struct stat named{};
        if (::lstat(tmp.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
        const UniqueFd fd = UniqueFd::Open(tmp, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st{};
        // A file with a second link may be reachable as someone's real file, so it is never taken.
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            now - st.st_mtime < kStaleSeconds)
            continue;
        // Only while we hold its lock: its writer is gone.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || (keep && keep(st))) continue;
        // The name is checked again against the locked file's device and inode, so a file swapped
        // in under that name since the open is not unlinked.
        if (::lstat(tmp.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            ::unlink(tmp.c_str());
    }
    ::closedir(dir);
}

} // namespace SharedDefs::temps
