// The child side runs on a stack of its own in the host's memory, while the
// starting thread waits (CLONE_VM | CLONE_VFORK): nothing of the host is
// copied, so a start costs the same in a small test and in a large host
// with many threads. Until it has dropped its share of the descriptor table
// it must not touch anything the host uses, so it makes raw system calls
// only (no library call that a sanitizer intercepts, no errno of its own),
// and this file is built without sanitizer instrumentation.
#include "ChildSpawn.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x00001000
#endif
#ifndef CLOSE_RANGE_UNSHARE
#define CLOSE_RANGE_UNSHARE (1U << 1)
#endif

// The C library's own entry of clone(): a sanitizer's interceptor of
// clone() takes every clone for a fork and would run its fork bookkeeping in
// a child that shares the host's memory.
extern "C" int __clone(int (*fn)(void*), void* stack, int flags, void* arg, ...);

namespace SharedDefs::detail {

namespace {

// What the kernel's rt_sigaction takes; only SIG_DFL is ever given.
struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    std::uint64_t mask;
};
constexpr long kKernelSigsetSize = 8;
constexpr int kLastSignal = 64;

struct Start {
    const char* path;
    char* const* argv;
    char* const* envp;
    int keepFd;
    volatile int err; // written by the child before it ends on a failed start
};

long Raw(long nr, long a = 0, long b = 0, long c = 0, long d = 0) { return ::syscall(nr, a, b, c, d); }

// Failed system calls as a positive errno. errno here is the waiting
// thread's own slot, which nobody else reads while the child runs.
int Errno() { return errno != 0 ? errno : EIO; }

// Leaves the shared descriptor table for a private one that holds 0-2 and
// keep, renumbered 3. Only descriptors up to keep are ever copied (the host's
// ports above it never are), and those below it are closed at once. Kernels
// before 5.9 copy the whole table and close the rest.
int KeepStandardDescriptorsAnd(int keep) {
    const long top = keep > 2 ? keep : 2;
    if (Raw(SYS_close_range, top + 1, ~0U, CLOSE_RANGE_UNSHARE) != 0) {
        if (Raw(SYS_unshare, CLONE_FILES) != 0) return Errno();
        if (Raw(SYS_close_range, top + 1, ~0U, 0) != 0) {
            rlimit lim{};
            long end = 65536;
            if (Raw(SYS_prlimit64, 0, RLIMIT_NOFILE, 0, reinterpret_cast<long>(&lim)) == 0 &&
                lim.rlim_cur < 1048576)
                end = static_cast<long>(lim.rlim_cur);
            for (long fd = top + 1; fd < end; ++fd) Raw(SYS_close, fd);
        }
    }
    for (long fd = 3; fd < keep; ++fd) Raw(SYS_close, fd);
    if (keep == 3) return Raw(SYS_fcntl, 3, F_SETFD, 0) == 0 ? 0 : Errno();
    if (Raw(SYS_dup3, keep, 3, 0) < 0) return Errno();
    Raw(SYS_close, keep);
    return 0;
}

int ChildMain(void* arg) {
    auto* s = static_cast<Start*>(arg);
    int err = KeepStandardDescriptorsAnd(s->keepFd);
    if (err == 0) {
        // The host's handlers would run on this stack in the host's memory:
        // every signal goes back to its default before any is let through.
        KernelSigaction dfl{};
        for (int sig = 1; sig <= kLastSignal; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP) Raw(SYS_rt_sigaction, sig, reinterpret_cast<long>(&dfl), 0, kKernelSigsetSize);
        if (Raw(SYS_setpgid, 0, 0) != 0) err = Errno();
    }
    if (err == 0) {
        const long in = Raw(SYS_openat, AT_FDCWD, reinterpret_cast<long>("/dev/null"), O_RDONLY);
        if (in < 0) {
            err = Errno();
        } else if (in != STDIN_FILENO) {
            if (Raw(SYS_dup3, in, STDIN_FILENO, 0) < 0) err = Errno();
            Raw(SYS_close, in);
        }
    }
    if (err == 0) {
        const std::uint64_t none = 0;
        Raw(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&none), 0, kKernelSigsetSize);
        Raw(SYS_execve, reinterpret_cast<long>(s->path), reinterpret_cast<long>(s->argv),
            reinterpret_cast<long>(s->envp));
        err = Errno();
    }
    s->err = err;
    return 127;
}

constexpr std::size_t kStackSize = 64 * 1024;

} // namespace

Spawned SpawnProgram(const char* path, char* const* argv, char* const* envp, int keepFd) noexcept {
    Spawned out;
    void* stack = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        out.err = errno;
        return out;
    }
    Start start{path, argv, envp, keepFd, 0};
    // No signal may reach the child before it has put every handler back to
    // its default; this thread gets its own mask back right after.
    sigset_t all, old;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    int pidfd = -1;
    // No exit signal (the low byte 0) while it runs this code: a child whose
    // exec failed ends telling nobody. (An exec makes it SIGCHLD again.)
    const int pid = ::__clone(ChildMain, static_cast<char*>(stack) + kStackSize,
                            CLONE_VM | CLONE_VFORK | CLONE_FILES | CLONE_PIDFD, &start, &pidfd);
    const int cloneErr = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::munmap(stack, kStackSize);
    if (pid < 0) {
        out.err = cloneErr;
        return out;
    }
    out.pid = pid;
    out.pidfd = pidfd;
    out.err = start.err;
    return out;
}

} // namespace SharedDefs::detail
