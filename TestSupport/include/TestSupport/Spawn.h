#pragma once
// Starts a program for a test as a terminal would: every signal at its
// default action and none blocked, whatever the test runner inherited. A
// runner started with & from a script ignores SIGINT, and a program keeps an
// ignored SIGINT, so without this an interrupt test would test nothing.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace TestSupport {

// Starts argv[0] (a path) with argv; its standard output and error go to
// outFd when it is not -1. Returns the process id; throws when it cannot start.
inline pid_t Spawn(std::vector<std::string> argv, int outFd = -1) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&files, outFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, outFd, STDERR_FILENO);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &files, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

// Waits for the process to end: its exit status, -1 when it did not exit
// (a signal ended it).
inline int WaitExit(pid_t pid) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Waits for the process to end, but no longer than bound (a safety bound for
// a process that must end by itself; its end is the event waited for): its
// wait status, no value when it was still running at the bound (it is then
// killed and reaped).
inline std::optional<int> WaitStatusWithin(pid_t pid, std::chrono::milliseconds bound) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) throw std::runtime_error(std::string("pidfd_open failed: ") + std::strerror(errno));
    pollfd p{pidfd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, static_cast<int>(bound.count()))) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
    if (ready == 0) ::kill(pid, SIGKILL);
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0)
        if (errno != EINTR) return std::nullopt;
    if (ready == 0) return std::nullopt;
    return st;
}

// As WaitStatusWithin: the exit status, -1 when a signal ended it.
inline std::optional<int> WaitExitWithin(pid_t pid, std::chrono::milliseconds bound) {
    const std::optional<int> st = WaitStatusWithin(pid, bound);
    if (!st) return std::nullopt;
    return WIFEXITED(*st) ? WEXITSTATUS(*st) : -1;
}

// Runs a shell command line through Spawn.
inline pid_t SpawnShell(const std::string& cmd, int outFd = -1) { return Spawn({"/bin/sh", "-c", cmd}, outFd); }

} // namespace TestSupport
