#include "LogFileOpen.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "SharedDefs/InputFile.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/SameFile.h"

namespace Journal {

namespace {

// Enough for any number of runs started together; past it the folder is
// taken to be full of stale logs and the open fails.
constexpr int kMaxSuffix = 999;

// A log is only ever a regular file, opened through the shared helper that
// looks before it opens: a FIFO or device in its place, in any mode, fails
// the open instead of holding the run (a FIFO opened read-write would take
// records until its buffer filled, then block every later one).
int OpenFlags(const std::string& mode, bool newFile) {
    int flags = O_CREAT | (mode.size() > 1 && mode[1] == '+' ? O_RDWR : O_WRONLY);
    if (mode[0] == 'a') flags |= O_APPEND;
    if (newFile) flags |= O_EXCL;
    return flags;
}

// A failed open as the line that says it: the path, then the cause.
[[noreturn]] void OpenFailed(const std::string& path, const SharedDefs::InputFileError& e) {
    const std::string what = "cannot open log file " + path;
    if (e.fault() != SharedDefs::InputFault::NotRegular)
        throw std::system_error(e.err(), std::generic_category(), what);
    // "<path> is a FIFO": the path is said once.
    std::string kind = e.what();
    if (kind.starts_with(path + " ")) kind.erase(0, path.size() + 1);
    throw std::runtime_error(what + ": it " + kind);
}

// "w" and "w+": takes the file for this output, unless another output holds
// it; false when it is held. A file system without locks: taken as before.
bool TakeForRewrite(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

} // namespace

void EmptyLog(int fd) {
    if (::ftruncate(fd, 0) != 0) throw std::system_error(errno, std::generic_category());
}

void RemoveUnwrittenLog(const std::string& path, int fd) {
    // Made through a link, the file is where the link points: that goes, the
    // link stays.
    const std::string at = SharedDefs::WillBePath(path);
    struct stat open{}, named{};
    if (!at.empty() && ::fstat(fd, &open) == 0 && ::lstat(at.c_str(), &named) == 0 &&
        open.st_dev == named.st_dev && open.st_ino == named.st_ino && named.st_size == 0)
        ::unlink(at.c_str());
}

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
        try {
            log.fd = SharedDefs::OpenOutput({log.path, SharedDefs::OutputRole::LogOutput, ""}, OpenFlags(mode, newFile),
                                            0666, &log.created);
        } catch (const SharedDefs::FileWriteError& e) {
            // A file of the run under this name (a suffixed one included).
            std::string what = e.what();
            if (what.starts_with(log.path + " ")) what.erase(0, log.path.size() + 1);
            throw std::runtime_error("cannot open log file " + log.path + ": it " + what + "; nothing is written there");
        } catch (const SharedDefs::InputFileError& e) {
            cause = e.err();
            if (newFile && e.fault() == SharedDefs::InputFault::Open && cause == EEXIST) continue;
            OpenFailed(log.path, e);
        }
        if (rewrite && !TakeForRewrite(log.fd.get())) {
            cause = EWOULDBLOCK;
            continue;
        }
        log.emptyFirst = rewrite;
        return log;
    }
    throw std::system_error(cause, std::generic_category(), "cannot open log file " + path);
}

} // namespace Journal
