#pragma once
// An owned POSIX file descriptor, closed when it goes, and the loops that
// read or write a whole buffer through one (short counts and EINTR retried).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace SharedDefs {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    // open(2) of path, close-on-exec and never as a controlling terminal; an
    // invalid descriptor (errno set) when it fails. A path
    // with an embedded NUL names no file (ENOENT) rather than a shorter one.
    static UniqueFd Open(const std::string& path, int flags, unsigned mode = 0);

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Hands the descriptor over without closing it.
    int release();
    // Closes now; false (errno set) when close(2) reports an error, which for
    // a written file can be the first sign of a lost write.
    bool Close();

private:
    int fd_ = -1;
};

// Writes all of data; false (errno set) on an error.
bool WriteAll(int fd, std::span<const std::uint8_t> data);
// Reads until buf is full or the file ends; the count read, or -1 (errno set).
long long ReadFull(int fd, std::span<std::uint8_t> buf);
// The same from byte offset on, the file's offset left as it is.
long long ReadFullAt(int fd, std::span<std::uint8_t> buf, std::uint64_t offset);

} // namespace SharedDefs
