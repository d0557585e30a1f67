// childreaper: waits for one program on behalf of the tool and reports its
// end. The tool starts it through the C library's spawn in a process group
// of its own, with standard input from /dev/null, every signal at its
// default and the write end of a report pipe as descriptor 3:
//
//   childreaper PROGRAM [ARG...]
//
// It starts PROGRAM (no search of PATH) with the arguments, waits for it and
// writes one report to descriptor 3 (ReaperReport.h): the wait status when
// the program ended, an errno when it could not start. A host program that ignores SIGCHLD or reaps every
// child in a handler may take this process's own status; the program's
// status reaches the tool all the same, because this process is the
// program's parent and keeps SIGCHLD at its default.
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "ReaperReport.h"

namespace {

using namespace SharedDefs::detail;

void Report(int kind, int value) {
    const ReaperReport r{kind, value};
    while (::write(kReaperReportFd, &r, sizeof r) < 0 && errno == EINTR) {
    }
}

// Whatever the spawn could not close: a C library without close-from, or
// a sandbox that denies close_range (then each descriptor is closed by name).
void CloseFrom(int low) {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, low, ~0U, 0) == 0) return;
#endif
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    const int own = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        if (fd >= low && fd != own && e->d_name[0] != '.') ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

int main(int argc, char** argv) {
    CloseFrom(kReaperReportFd + 1);
    // The program never sees the report pipe.
    if (argc < 2 || ::fcntl(kReaperReportFd, F_SETFD, FD_CLOEXEC) != 0) return 2;
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        Report(kReaperStartFailed, errno);
        return 0;
    }
    // vfork: this process is small and single-threaded, and the child only
    // execs or writes its errno and ends; it saves copying even that much.
    const pid_t pid = ::vfork();
    if (pid == 0) {
        ::execv(argv[1], argv + 1);
        const int err = errno;
        while (::write(errPipe[1], &err, sizeof err) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    }
    if (pid < 0) {
        Report(kReaperStartFailed, errno);
        return 0;
    }
    ::close(errPipe[1]);
    int err = 0;
    ssize_t got;
    while ((got = ::read(errPipe[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof err))
        Report(kReaperStartFailed, err);
    else if (waited == pid)
        Report(kReaperEnded, status);
    // A failed wait reports nothing rather than a made-up status.
    return 0;
}
