#include "SharedDefs/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace SharedDefs {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() { Close(); }

UniqueFd UniqueFd::Open(const std::string& path, int flags, unsigned mode) {
    if (path.find('\0') != std::string::npos) {
        errno = ENOENT;
        return UniqueFd();
    }
    int fd;
    do {
        // Never a controlling terminal, whatever is opened.
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool UniqueFd::Close() {
    if (fd_ < 0) return true;
    // close(2) is not retried on EINTR: on Linux the descriptor is gone.
    return ::close(release()) == 0;
}

bool WriteAll(int fd, std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) { // no progress and no error: give up rather than spin
            errno = EIO;
            return false;
        }
        data = data.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// Fills buf by calls of readSome(at, count) until it is full or the file
// ends; the count read, or -1 (errno set).
template <typename ReadSome>
long long FillFrom(std::span<std::uint8_t> buf, ReadSome readSome) {
    std::size_t done = 0;
    while (done < buf.size()) {
        const ssize_t n = readSome(buf.data() + done, buf.size() - done, done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

} // namespace

long long ReadFull(int fd, std::span<std::uint8_t> buf) {
    return FillFrom(buf, [fd](std::uint8_t* at, std::size_t count, std::size_t) { return ::read(fd, at, count); });
}

long long ReadFullAt(int fd, std::span<std::uint8_t> buf, std::uint64_t offset) {
    return FillFrom(buf, [fd, offset](std::uint8_t* at, std::size_t count, std::size_t done) {
        return ::pread(fd, at, count, static_cast<off_t>(offset + done));
    });
}

} // namespace SharedDefs
