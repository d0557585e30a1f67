#include "ChildSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "ReaperReport.h"

namespace SharedDefs::detail {

namespace {

// Holds the spawn settings for one start.
class SpawnSetup {
public:
    SpawnSetup() {
        okActions = ::posix_spawn_file_actions_init(&actions) == 0;
        okAttr = ::posix_spawnattr_init(&attr) == 0;
    }
    ~SpawnSetup() {
        if (okActions) ::posix_spawn_file_actions_destroy(&actions);
        if (okAttr) ::posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0, or the errno of the first setting that failed.
    int Prepare(int keepFd) {
        if (!okActions || !okAttr) return ENOMEM;
        // The kept descriptor first: 3 gets a copy of it, then 0 becomes
        // /dev/null.
        if (int e = ::posix_spawn_file_actions_adddup2(&actions, keepFd, kReaperReportFd)) return e;
        if (int e = ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0)) return e;
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
        if (int e = ::posix_spawn_file_actions_addclosefrom_np(&actions, kReaperReportFd + 1)) return e;
#endif
        // The host's handlers and mask play no part in the child, from its
        // first step on.
        sigset_t all, none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        if (int e = ::posix_spawnattr_setsigdefault(&attr, &all)) return e;
        if (int e = ::posix_spawnattr_setsigmask(&attr, &none)) return e;
        if (int e = ::posix_spawnattr_setpgroup(&attr, 0)) return e;
        return ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETPGROUP);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;

private:
    bool okActions = false, okAttr = false;
};

} // namespace

Spawned SpawnProgram(const char* path, char* const* argv, char* const* envp, int keepFd) noexcept {
    Spawned out;
    if (keepFd <= kReaperReportFd) {
        out.err = EBADF;
        return out;
    }
    SpawnSetup setup;
    if ((out.err = setup.Prepare(keepFd)) != 0) return out;
    pid_t pid = -1;
    out.err = ::posix_spawn(&pid, path, &setup.actions, &setup.attr, argv, envp);
    if (out.err == 0) out.pid = pid;
    return out;
}

} // namespace SharedDefs::detail
