#pragma once
// Running a step as a user without root's bypass of file permissions, for
// tests of what a read-only folder or file does: the tests themselves may run
// as root (CI does), which ignores those permissions. The step runs in a
// forked child: unchanged when the tests run unprivileged already, else as
// user and group 65534 (nobody), with no supplementary groups.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace TestSupport {

// What a test skips with when no other user can be had.
inline constexpr const char* kNoOtherUser = "cannot switch to an unprivileged user (setgid/setuid refused)";

// The child's exit status: step's result (0 to 125), 126 when the child could
// not drop root (nullopt then), or the status of an exec the step made.
// A child killed by a signal answers 128 + the signal.
inline std::optional<int> ExitStatusAsOtherUser(const std::function<int()>& step) {
    constexpr int kCannotDrop = 126;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(kCannotDrop);
        ::_exit(step());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    if (code == kCannotDrop) return std::nullopt;
    return code;
}

} // namespace TestSupport
