#include "SharedDefs/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "SharedDefs/FileCause.h"
#include "SharedDefs/LogOutputFiles.h"
#include "RegularOpen.h"
#include "RunFilesNoted.h"
#include "SharedDefs/SameFile.h"
#include "SharedDefs/UserBreak.h"

namespace SharedDefs {

namespace {

[[noreturn]] void Fail(InputFault fault, int err, const std::string& what) { throw InputFileError(fault, err, what); }

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

[[noreturn]] void OpenFailed(const std::string& path) {
    const int err = errno;
    Fail(InputFault::Open, err, "cannot open " + path + ": " + std::strerror(err));
}

void StatusOf(int fd, const std::string& path, struct stat& st) {
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        Fail(InputFault::Open, err, "cannot examine " + path + ": " + std::strerror(err));
    }
}

[[noreturn]] void NotRegular(const std::string& path, const struct stat& st) {
    Fail(InputFault::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
         path + " is " + KindOf(st.st_mode));
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file that an O_PATH descriptor names, opened for real. Through
// /proc/self/fd the very inode is reopened, so nothing swapped in at the path
// since it was examined is ever opened; without /proc the path is opened and
// the caller checks that it is still the same file.
UniqueFd Reopen(int where, const std::string& path, int flags, mode_t mode) {
    UniqueFd fd = UniqueFd::Open("/proc/self/fd/" + std::to_string(where), flags & ~O_CREAT, mode);
    if (fd.valid() || errno != ENOENT) return fd;
    return UniqueFd::Open(path, flags & ~O_CREAT, mode);
}

} // namespace

// What the path names is learnt first through an O_PATH descriptor, which
// reaches no driver: a terminal or other device in the path's place is never
// opened (an open would raise its modem lines and could reset the board on
// it). Every open is non-blocking and without a controlling terminal.
UniqueFd detail::OpenRegular(const std::string& path, int flags, mode_t mode, struct stat& st, bool* created) {
    const int openFlags = (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd;
    if (created) *created = false;
    // A few rounds: a file that appears or goes while it is being opened.
    for (int round = 0; !fd.valid(); ++round) {
        if (round == 3) {
            errno = EBUSY;
            OpenFailed(path);
        }
        const UniqueFd where = UniqueFd::Open(path, O_PATH | O_CLOEXEC);
        if (where.valid()) {
            StatusOf(where.get(), path, st);
            if (!S_ISREG(st.st_mode)) NotRegular(path, st);
            if (flags & O_EXCL) {
                errno = EEXIST;
                OpenFailed(path);
            }
            fd = Reopen(where.get(), path, openFlags, mode);
            if (!fd.valid()) OpenFailed(path);
            struct stat now{};
            StatusOf(fd.get(), path, now);
            if (!S_ISREG(now.st_mode)) NotRegular(path, now);
            if (!SameInode(now, st)) fd = UniqueFd(); // replaced under us: look again
            st = now;
        } else if (errno == ENOENT && (flags & O_CREAT)) {
            // Nothing there: create the file, and only a new file, so that
            // something made there meanwhile is examined first. A dangling
            // link is followed to where it points, as open(2) would, and
            // the file made there is this open's own all the same; a caller
            // that asks for a new file gets none through a link.
            const std::string at = (flags & O_EXCL) ? path : WillBePath(path);
            fd = UniqueFd::Open(at.empty() ? path : at, openFlags | O_EXCL, mode);
            if (!fd.valid() && (errno != EEXIST || (flags & O_EXCL))) OpenFailed(path);
            if (fd.valid()) {
                if (created) *created = true;
                StatusOf(fd.get(), path, st);
                if (!S_ISREG(st.st_mode)) NotRegular(path, st);
            }
        } else {
            OpenFailed(path);
        }
    }
    const int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl < 0 || ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) OpenFailed(path);
    return fd;
}

namespace {

// The one check every input passes at its open and after each read of its
// bytes: a log output notes its file before its first line goes in, so bytes
// read before this check that hold log lines are refused here.
void RefuseLogOutput(const struct stat& st, const std::string& path) {
    if (IsLogOutputFile(st)) Fail(InputFault::LogOutput, EBUSY, path + " " + kLogOutputProblem);
}

// A regular file open for reading, refused when a log output of this process
// wrote into it.
UniqueFd OpenInput(const std::string& path, struct stat& st) {
    UniqueFd fd = detail::OpenRegular(path, O_RDONLY, 0, st);
    RefuseLogOutput(st, path);
    return fd;
}

long long Checked(const InputFile& in, long long count) {
    const int err = errno;
    if (count >= 0) RefuseLogOutput(in.status, in.path);
    errno = err;
    return count;
}

[[noreturn]] void ReadFailed(const std::string& path) {
    const int err = errno;
    Fail(InputFault::Read, err, "cannot read " + path + ": " + std::strerror(err));
}

[[noreturn]] void TooLarge(const std::string& path, std::uint64_t cap) {
    Fail(InputFault::TooLarge, EFBIG, path + " is larger than " + std::to_string(cap) + " bytes");
}

// A whole file is read in pieces of this size, so that a stop is looked for
// between them while a large one is read.
constexpr std::size_t kReadChunk = 1 << 20;

template <typename Buffer>
Buffer ReadWhole(const std::string& path, std::uint64_t cap) {
    InputFile in = OpenInputFile(path, cap);
    Buffer out;
    // One byte beyond the cap tells a file that grew past it.
    const std::uint64_t limit = cap == kNoSizeCap ? cap : cap + 1;
    // Room for the whole file, filled a piece at a time: a large file costs
    // no pass over all its size before the first piece looks for a stop.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(in.size + 1, limit)));
    for (;;) {
        const std::size_t done = out.size();
        // The file's size and a byte to see its end; more for one that grew
        // since it was opened.
        const std::uint64_t room = done < in.size + 1 ? in.size + 1 - done : done / 2 + 4096;
        const std::size_t want = static_cast<std::size_t>(std::min({std::uint64_t{kReadChunk}, room, limit - done}));
        out.resize(done + want);
        const long long n = ReadInput(in, std::span(reinterpret_cast<std::uint8_t*>(out.data()) + done, want));
        if (n < 0) ReadFailed(path);
        out.resize(done + static_cast<std::size_t>(n));
        if (out.size() > cap) TooLarge(path, cap);
        if (static_cast<std::size_t>(n) < want) return out; // its end
    }
}

// A stopped command reads nothing more: a read looks for a stop asked since
// the command began, also one a step took before and did not pass on (a
// digest that gave up its file at the stop and went on without it), so a
// stop that comes as the run sets up still ends the long read after it.
void NoReadOnceStopped() {
    if (CommandStopped()) throw UserBreak();
}

} // namespace

InputFile OpenInputFile(const std::string& path, std::uint64_t cap) {
    struct stat st{};
    InputFile in;
    in.fd = OpenInput(path, st);
    // A file of the run from now on: no output of the run replaces it.
    detail::NoteReadFile(in.fd.get(), st, path);
    in.size = static_cast<std::uint64_t>(st.st_size);
    in.status = st;
    in.path = path;
    if (in.size > cap) TooLarge(path, cap);
    return in;
}

long long ReadInput(const InputFile& in, std::span<std::uint8_t> buf) {
    NoReadOnceStopped();
    return Checked(in, ReadFull(in.fd.get(), buf));
}

long long ReadInputAt(const InputFile& in, std::span<std::uint8_t> buf, std::uint64_t offset) {
    NoReadOnceStopped();
    return Checked(in, ReadFullAt(in.fd.get(), buf, offset));
}

UniqueFd OpenRegularFile(const std::string& path) {
    struct stat st{};
    UniqueFd fd = OpenInput(path, st);
    detail::NoteReadFile(fd.get(), st, path);
    return fd;
}

Bytes ReadInputFile(const std::string& path, std::uint64_t cap) { return ReadWhole<Bytes>(path, cap); }

std::string ReadInputText(const std::string& path, std::uint64_t cap) { return ReadWhole<std::string>(path, cap); }

Bytes ReadInputHead(const std::string& path, std::size_t count) {
    InputFile in = OpenInputFile(path);
    Bytes out(count);
    const long long n = ReadInput(in, out);
    if (n < 0) ReadFailed(path);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string InputProblem(const std::string& path) {
    if (path.empty()) return "is empty text";
    if (path.find('\0') != std::string::npos) return "holds a NUL byte";
    struct stat st{};
    try {
        OpenInput(path, st);
    } catch (const InputFileError& e) {
        if (e.fault() == InputFault::LogOutput) return kLogOutputProblem;
        if (e.fault() == InputFault::NotRegular) return std::string("is ") + KindOf(st.st_mode);
        if (e.err() == ENOENT || e.err() == ENOTDIR) return "does not exist";
        if (e.err() == ELOOP) return kLinkLoopProblem;
        if (std::string limit = FileLimitProblem(e.err()); !limit.empty()) return limit;
        return std::string("cannot be read (") + std::strerror(e.err()) + ")";
    }
    return "";
}

} // namespace SharedDefs
