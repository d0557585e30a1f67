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
// program's parent and handles SIGCHLD itself.
//
// When the process that started it is gone (killed, crashed) while the
// program runs, the program's whole group is killed at once: nobody waits
// for it any more, and nothing of the command may write a file after the
// process that ran it has gone. Its going shows as the report pipe's
// hang-up: the read end is the tool's alone (close-on-exec, never passed to
// another program), so it closes only when the tool's process ends,
// whichever of its threads started this one. A parent-death signal would not
// do in a host: it follows the starting thread, not the process, and a
// process already reparented before it was set never sends it.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

extern "C" void OnChildEnd(int) {}

// Waits until the tool has closed its end of the report pipe (a pipe's write
// end reports an error once no reader is left) or a signal comes, at most
// timeout (null: no limit), with unblocked as the signal mask meanwhile.
// 1: the tool is gone; 0: not yet; -1: a signal, or errno.
int AwaitToolGone(const sigset_t* unblocked, const timespec* timeout) {
    pollfd p{kReaperReportFd, 0, 0};
    const int r = ::ppoll(&p, 1, timeout, unblocked);
    return r > 0 ? 1 : r;
}

// Ends this process's group: the program, whatever it started, and this
// process with them.
[[noreturn]] void EndGroup() {
    ::kill(0, SIGKILL);
    ::_exit(1);
}

} // namespace

int main(int argc, char** argv) {
    CloseFrom(kReaperReportFd + 1);
    // The program never sees the report pipe.
    if (argc < 2 || ::fcntl(kReaperReportFd, F_SETFD, FD_CLOEXEC) != 0) return 2;
    // SIGCHLD stays blocked but while the wait for it and the tool's going
    // runs (ppoll), so that an end between the two checks is never missed.
    sigset_t childEnd, unblocked;
    ::sigemptyset(&childEnd);
    ::sigaddset(&childEnd, SIGCHLD);
    struct sigaction sa {};
    sa.sa_handler = OnChildEnd;
    ::sigemptyset(&sa.sa_mask);
    if (::sigprocmask(SIG_BLOCK, &childEnd, &unblocked) != 0 || ::sigaction(SIGCHLD, &sa, nullptr) != 0) {
        Report(kReaperStartFailed, errno);
        return 0;
    }
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        Report(kReaperStartFailed, errno);
        return 0;
    }
    // A tool gone already gets no program started.
    const timespec now{0, 0};
    if (AwaitToolGone(&unblocked, &now) == 1) return 0;
    // vfork: this process is small and single-threaded, and the child only
    // execs or writes its errno and ends; it saves copying even that much.
    const pid_t pid = ::vfork();
    if (pid == 0) {
        ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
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
    ::close(errPipe[0]);
    int status = 0;
    pid_t waited;
    for (;;) {
        waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid || (waited < 0 && errno != EINTR)) break;
        // A watch that fails cannot tell the tool is there: the program ends
        // rather than run unwatched (the tool then learns of a lost reaper).
        const int gone = AwaitToolGone(&unblocked, nullptr);
        if (gone == 1 || (gone < 0 && errno != EINTR)) EndGroup();
    }
    if (got == static_cast<ssize_t>(sizeof err))
        Report(kReaperStartFailed, err);
    else if (waited == pid)
        Report(kReaperEnded, status);
    // A failed wait reports nothing rather than a made-up status.
    return 0;
}
