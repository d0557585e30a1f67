#include "SharedDefs/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// The descriptor of a regular file, blocking again, and its status.
UniqueFd OpenChecked(const std::string& path, int flags, mode_t mode, struct stat& st) {
    UniqueFd fd = UniqueFd::Open(path, (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, mode);
    if (!fd.valid()) {
        const int err = errno;
        Fail(InputFault::Open, err, "cannot open " + path + ": " + std::strerror(err));
    }
    if (::fstat(fd.get(), &st) != 0) {
        const int err = errno;
        Fail(InputFault::Open, err, "cannot examine " + path + ": " + std::strerror(err));
    }
    if (!S_ISREG(st.st_mode))
        Fail(InputFault::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
             path + " is not a regular file (" + KindOf(st.st_mode) + ")");
    const int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl < 0 || ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0 ||
        ((flags & O_TRUNC) && ::ftruncate(fd.get(), 0) != 0)) {
        const int err = errno;
        Fail(InputFault::Open, err, "cannot open " + path + ": " + std::strerror(err));
    }
    return fd;
}

[[noreturn]] void ReadFailed(const std::string& path) {
    const int err = errno;
    Fail(InputFault::Read, err, "cannot read " + path + ": " + std::strerror(err));
}

[[noreturn]] void TooLarge(const std::string& path, std::uint64_t cap) {
    Fail(InputFault::TooLarge, EFBIG, path + " is larger than " + std::to_string(cap) + " bytes");
}

template <typename Buffer>
Buffer ReadWhole(const std::string& path, std::uint64_t cap) {
    InputFile in = OpenInputFile(path, cap);
    Buffer out;
    // One byte beyond the cap tells a file that grew past it.
    const std::uint64_t limit = cap == kNoSizeCap ? cap : cap + 1;
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(in.size + 1, limit)));
    std::size_t done = 0;
    for (;;) {
        auto* base = reinterpret_cast<std::uint8_t*>(out.data());
        const long long n = ReadFull(in.fd.get(), std::span(base + done, out.size() - done));
        if (n < 0) ReadFailed(path);
        done += static_cast<std::size_t>(n);
        if (done > cap) TooLarge(path, cap);
        if (done < out.size()) break;
        // Still more: the file grew since it was opened.
        out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(out.size() + (out.size() / 2) + 4096, limit)));
    }
    out.resize(done);
    return out;
}

} // namespace

InputFile OpenInputFile(const std::string& path, std::uint64_t cap) {
    struct stat st{};
    InputFile in;
    in.fd = OpenChecked(path, O_RDONLY, 0, st);
    in.size = static_cast<std::uint64_t>(st.st_size);
    if (in.size > cap) TooLarge(path, cap);
    return in;
}

UniqueFd OpenRegularFile(const std::string& path, int flags, mode_t mode) {
    struct stat st{};
    return OpenChecked(path, flags, mode, st);
}

Bytes ReadInputFile(const std::string& path, std::uint64_t cap) { return ReadWhole<Bytes>(path, cap); }

std::string ReadInputText(const std::string& path, std::uint64_t cap) { return ReadWhole<std::string>(path, cap); }

Bytes ReadInputHead(const std::string& path, std::size_t count) {
    InputFile in = OpenInputFile(path);
    Bytes out(count);
    const long long n = ReadFull(in.fd.get(), out);
    if (n < 0) ReadFailed(path);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string InputProblem(const std::string& path) {
    if (path.empty()) return "is empty text";
    if (path.find('\0') != std::string::npos) return "holds a NUL byte";
    struct stat st{};
    try {
        OpenChecked(path, O_RDONLY, 0, st);
    } catch (const InputFileError& e) {
        if (e.fault() == InputFault::NotRegular) return std::string("is ") + KindOf(st.st_mode);
        if (e.err() == ENOENT || e.err() == ENOTDIR) return "does not exist";
        return std::string("cannot be read (") + std::strerror(e.err()) + ")";
    }
    return "";
}

} // namespace SharedDefs
