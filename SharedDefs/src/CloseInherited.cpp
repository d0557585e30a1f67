#include "CloseInherited.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace SharedDefs::detail {

namespace {

constexpr int kFirst = 3;

// The directory entries of the kernel's getdents64, read with the raw call:
// readdir() may allocate, which a forked child of a threaded host must not.
struct LinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

int ParseFd(const char* name) {
    int fd = 0;
    if (*name == '\0') return -1;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9') return -1;
        fd = fd * 10 + (*name - '0');
    }
    return fd;
}

// Closes what /proc/self/fd lists; false when it cannot be read. Closing
// while listing is safe: an entry once read stays read.
bool CloseListed(int keep) {
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    alignas(LinuxDirent64) char buf[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* d = reinterpret_cast<const LinuxDirent64*>(buf + at);
            at += d->d_reclen;
            const int fd = ParseFd(d->d_name);
            if (fd >= kFirst && fd != keep && fd != dir) ::close(fd);
        }
    }
    ::close(dir);
    return true;
}

void CloseRange(int from, int to) {
    if (from > to) return;
    if (::syscall(SYS_close_range, static_cast<unsigned>(from), static_cast<unsigned>(to), 0u) == 0) return;
    for (int fd = from; fd <= to; ++fd) ::close(fd);
}

} // namespace

void CloseInheritedExcept(int keep) noexcept {
    // close_range in two pieces around keep; a kernel without it has its
    // list in /proc, and failing that every possible number is closed.
    const int above = keep < kFirst ? kFirst : keep + 1;
    if (::syscall(SYS_close_range, static_cast<unsigned>(above), ~0U, 0u) == 0) {
        CloseRange(kFirst, keep - 1);
        return;
    }
    if (CloseListed(keep)) return;
    rlimit lim{};
    const int top = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < 1048576
                        ? static_cast<int>(lim.rlim_cur) - 1
                        : 65535;
    CloseRange(kFirst, keep - 1);
    CloseRange(above, top);
}

} // namespace SharedDefs::detail
