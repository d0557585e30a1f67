#include "ProcessGroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SharedDefs/UniqueFd.h"

namespace SharedDefs::detail {

namespace {

// How often the group is looked at while it dies.
constexpr Seconds kGroupCheck{0.005};

// Whether the process named by the /proc entry is in the group and not yet
// ended. Its stat line: "pid (name) state ppid pgrp ...", the name possibly
// holding blanks and parentheses.
bool LiveMember(int procFd, const char* entry, pid_t group) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/stat", entry);
    UniqueFd fd(::openat(procFd, path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return false;
    char text[512];
    const ssize_t n = ::read(fd.get(), text, sizeof text - 1);
    if (n <= 0) return false;
    text[n] = '\0';
    const char* close = std::strrchr(text, ')');
    char state = 0;
    long parent = 0, pgrp = 0;
    if (!close || std::sscanf(close + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3) return false;
    return pgrp == group && state != 'Z' && state != 'X';
}

} // namespace

bool GroupEnded(pid_t group) {
    if (::kill(-group, 0) != 0 && errno == ESRCH) return true;
    // Members left: ended ones that nobody reaped yet count as gone.
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool alive = false;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        if ((alive = LiveMember(::dirfd(proc), e->d_name, group))) break;
    }
    ::closedir(proc);
    return !alive;
}

bool AwaitGroupEnd(pid_t group, Seconds deadline, Clock& clock) {
    while (!GroupEnded(group)) {
        const Seconds left = deadline - clock.Now();
        if (left <= Seconds(0)) return false;
        clock.SleepFor(left < kGroupCheck ? left : kGroupCheck);
    }
    return true;
}

} // namespace SharedDefs::detail
