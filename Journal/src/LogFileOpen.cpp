#include "LogFileOpen.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace Journal {

namespace {

// Enough for any number of runs started together; past it the folder is
// taken to be full of stale logs and the open fails.
constexpr int kMaxSuffix = 999;

// O_NONBLOCK only for the open: a FIFO that nobody reads fails it (ENXIO)
// instead of holding the run at its start.
int OpenFlags(const std::string& mode, bool newFile) {
    int flags = O_CREAT | O_NOCTTY | O_NONBLOCK | (mode.size() > 1 && mode[1] == '+' ? O_RDWR : O_WRONLY);
    if (mode[0] == 'a') flags |= O_APPEND;
    if (newFile) flags |= O_EXCL;
    return flags;
}

// "w" and "w+": takes the file for this output and empties it, unless another
// output holds it; false when it is held.
bool TakeForRewrite(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return false;
        // A file system without locks: the file is emptied as before.
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)
        throw std::system_error(errno, std::generic_category());
    return true;
}

} // namespace

std::string SuffixedName(const std::string& path, int n) {
    const std::size_t base = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= base) dot = path.size(); // ".log" alone is a name
    return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

OpenedLog OpenLogFile(const std::string& path, const std::string& mode, bool newFile) {
    const bool rewrite = !newFile && mode[0] == 'w';
    int cause = 0;
    for (int n = 0; n <= kMaxSuffix; ++n) {
        OpenedLog log{{}, n == 0 ? path : SuffixedName(path, n)};
        log.fd = SharedDefs::UniqueFd::Open(log.path, OpenFlags(mode, newFile), 0666);
        if (!log.fd.valid()) {
            cause = errno;
            if (newFile && cause == EEXIST) continue;
            throw std::system_error(cause, std::generic_category(), "cannot open log file " + log.path);
        }
        ::fcntl(log.fd.get(), F_SETFL, ::fcntl(log.fd.get(), F_GETFL) & ~O_NONBLOCK);
        try {
            if (rewrite && !TakeForRewrite(log.fd.get())) {
                cause = EWOULDBLOCK;
                continue;
            }
        } catch (const std::system_error& e) {
            throw std::system_error(e.code(), "cannot open log file " + log.path);
        }
        return log;
    }
    throw std::system_error(cause, std::generic_category(), "cannot open log file " + path);
}

} // namespace Journal
