// The child runner: a forked reaper starts the program in a process group of
// its own, waits for it and reports its end through a pipe, which the tool
// waits on against the time limit (and, when asked, the caller's stop).
#include "SharedDefs/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "CloseInherited.h"
#include "PollUntil.h"
#include "SerialPortInternal.h"
#include "SharedDefs/UniqueFd.h"

extern char** environ;

namespace SharedDefs {

namespace {

// The reaper's one report, written in one piece (far below PIPE_BUF).
struct Report {
    int kind;
    int value; // kEnded: a wait status; kStartFailed: an errno
};
constexpr int kEnded = 1;
constexpr int kStartFailed = 2;
constexpr int kDropped = 3; // the host's descriptors are closed; value 0

// All that the reaper and the program need, made before the fork: after it
// only async-signal-safe calls are made and nothing is allocated.
struct Launch {
    const char* path;
    char* const* argv;
    char* const* envp;
    int reportFd;
};

void WriteWhole(int fd, const void* data, std::size_t size) {
    while (::write(fd, data, size) < 0 && errno == EINTR) {
    }
}

void Send(int fd, int kind, int value) {
    const Report r{kind, value};
    WriteWhole(fd, &r, sizeof r);
}

// The program's side of the reaper's fork: standard input from /dev/null, no
// signal blocked, then the program itself. A failed start is told to the
// reaper through errFd, which the exec closes when it succeeds.
[[noreturn]] void ProgramMain(const Launch& l, int errFd) {
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0 && (in == STDIN_FILENO || ::dup2(in, STDIN_FILENO) == STDIN_FILENO)) {
        if (in != STDIN_FILENO) ::close(in);
        ::execve(l.path, l.argv, l.envp);
    }
    const int err = errno;
    WriteWhole(errFd, &err, sizeof err);
    ::_exit(127);
}

// The reaper: drops every descriptor of the host but its report pipe (it
// lives as long as the program, and a copy of another line's port would keep
// that port busy), leads the program's process group, puts SIGCHLD back to
// its default in itself (so its wait sees the program end, and the program
// starts with the default too), starts the program and waits for it. When
// its own wait fails it reports nothing rather than a made-up status.
[[noreturn]] void ReaperMain(const Launch& l) {
    detail::CloseInheritedExcept(l.reportFd);
    Send(l.reportFd, kDropped, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &dfl, nullptr);
    ::setpgid(0, 0);
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        Send(l.reportFd, kStartFailed, errno);
        ::_exit(0);
    }
    const pid_t pid = ::fork();
    if (pid == 0) ProgramMain(l, errPipe[1]);
    if (pid < 0) {
        Send(l.reportFd, kStartFailed, errno);
        ::_exit(0);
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
        Send(l.reportFd, kStartFailed, err);
    else if (waited == pid)
        Send(l.reportFd, kEnded, status);
    ::_exit(0);
}

enum class Got { Report, Eof, Timeout, Stopped };

// How often the caller's stop is asked while the program runs.
constexpr Seconds kStopCheck{0.05};

// The reaper's report, awaited for the time limit or until stop (when
// given) says so. The wait is real time, in slices for the stop; only a
// limit that runs out is told to the caller's clock, as a sleep to its
// deadline, so a manual clock moves just as it would for one long wait.
Got AwaitReport(int fd, Report& r, Seconds limit, Clock& clock, const std::function<bool()>& stop) {
    const Seconds deadline = clock.Now() + limit;
    Clock& real = SystemClock();
    const Seconds realEnd = real.Now() + limit;
    auto* bytes = reinterpret_cast<unsigned char*>(&r);
    std::size_t have = 0;
    while (have < sizeof r) {
        if (stop && stop()) return Got::Stopped;
        const Seconds until = stop ? std::min(realEnd, real.Now() + kStopCheck) : realEnd;
        const int ready = detail::PollUntil(fd, POLLIN, until, real);
        if (ready == 0 && until < realEnd) continue;
        if (ready == 0) {
            clock.SleepFor(deadline - clock.Now());
            return Got::Timeout;
        }
        if (ready < 0) return Got::Eof;
        const ssize_t n = ::read(fd, bytes + have, sizeof r - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Got::Eof;
        have += static_cast<std::size_t>(n);
    }
    return Got::Report;
}

// The reaper ends right after its report or its kill. A host that ignores
// SIGCHLD or reaps in a handler leaves nothing to collect (ECHILD).
void Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

int ChildEnd::ShellStatus() const {
    if (how == How::Exited) return value;
    if (how == How::Signaled) return 128 + value;
    return -1;
}

ChildEnd RunChild(const std::vector<std::string>& argv, Seconds timeLimit, Clock& clock,
                  const std::function<bool()>& stop) {
    using How = ChildEnd::How;
    if (argv.empty()) return {How::StartFailed, EINVAL};
    std::vector<char*> cargv;
    for (const std::string& a : argv) {
        if (a.find('\0') != std::string::npos) return {How::StartFailed, EINVAL};
        cargv.push_back(const_cast<char*>(a.c_str()));
    }
    cargv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {How::StartFailed, errno};
    UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    const Launch launch{cargv[0], cargv.data(), environ, writeEnd.get()};
    pid_t reaper = -1;
    {
        // Until the reaper has dropped its copies of the host's descriptors
        // no port of this process is closed: a close in that window would
        // leave the port, with its lock, held by the reaper.
        auto fence = detail::HeldPorts::Instance().Lock();
        reaper = ::fork();
        if (reaper < 0) return {How::StartFailed, errno};
        if (reaper == 0) ReaperMain(launch);
        // Also made here, so that the group exists for a kill whichever of
        // the two processes runs first.
        ::setpgid(reaper, reaper);
        writeEnd.Close();
        // A reaper that ends first gives end of file, told below as Lost.
        Report dropped{};
        ssize_t n;
        while ((n = ::read(readEnd.get(), &dropped, sizeof dropped)) < 0 && errno == EINTR) {
        }
    }

    Report r{};
    const Got got = AwaitReport(readEnd.get(), r, timeLimit, clock, stop);
    // Past the limit, stopped, or with the reaper gone, nobody waits for the
    // program any more: its group goes.
    if (got != Got::Report) ::kill(-reaper, SIGKILL);
    Reap(reaper);
    if (got == Got::Timeout) return {How::TimedOut, 0};
    if (got == Got::Stopped) return {How::Stopped, 0};
    if (got == Got::Eof) return {How::Lost, 0};
    if (r.kind == kStartFailed) return {How::StartFailed, r.value};
    if (WIFEXITED(r.value)) return {How::Exited, WEXITSTATUS(r.value)};
    if (WIFSIGNALED(r.value)) return {How::Signaled, WTERMSIG(r.value)};
    return {How::Lost, 0};
}

} // namespace SharedDefs
