// The child runner: the tool's small reaper program (childreaper, beside
// this library's real file) is started through the C library's spawn (see
// ChildSpawn.h); it starts the program in its process group, waits for it
// and reports its end through a pipe, which the tool waits on against the
// time limit and, when asked, the caller's stop. The reaper itself is held
// by a process descriptor where the kernel has them, so that its end is
// awaited with a bound and reaped whatever the host does with SIGCHLD.
#include "SharedDefs/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "ChildSpawn.h"
#include "ChildStartFailure.h"
#include "LibraryFolder.h"
#include "PollUntil.h"
#include "ProcessGroup.h"
#include "ReaperReport.h"
#include "StopWait.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UniqueFd.h"

extern char** environ;

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace SharedDefs {

namespace {

using detail::ReaperFault;
using detail::ReaperReport;
using detail::StartStage;

enum class Got { Report, Eof, Timeout, Stopped };

// How long the reaper has to end after its report or its kill: it ends right
// after either, so this is only ever spent on a reaper that is not the tool's.
constexpr Seconds kReaperMargin{2.0};

// Test settings: another reaper, and the waits of kernels without pidfd.
std::mutex gReaperMu;
std::optional<std::string> gReaperForTests;
std::atomic<bool> gPidfdWaits{true};

// The reaper program: in the folder of this library's real file.
std::string ReaperPath() {
    {
        std::lock_guard lk(gReaperMu);
        if (gReaperForTests) return *gReaperForTests;
    }
    return (std::filesystem::path(detail::LibraryFolder()) / "childreaper").string();
}

// Why the reaper cannot be started, before its start is tried; empty when
// it looks like a program.
std::optional<ChildEnd> UnusableReaper(const std::string& reaper) {
    struct stat st {};
    if (::stat(reaper.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return ReaperFault(reaper, err, "is missing");
        return ReaperFault(reaper, err, StrFormat("cannot be examined: %s", std::strerror(err)));
    }
    if (!S_ISREG(st.st_mode)) return ReaperFault(reaper, ENOEXEC, "is not a regular file");
    if (::access(reaper.c_str(), X_OK) != 0) return ReaperFault(reaper, EACCES, "is not executable");
    return std::nullopt;
}

// The reaper's report, awaited for the time limit or until stop (when
// given) says so. The wait is real time, in slices for the stop; only a
// limit that runs out is told to the caller's clock, as a sleep to its
// deadline, so a manual clock moves just as it would for one long wait.
Got AwaitReport(int fd, ReaperReport& r, std::size_t& have, Seconds limit, Clock& clock,
                const std::function<bool()>& stop) {
    const Seconds deadline = clock.Now() + limit;
    Clock& real = detail::PlainClock();
    const Seconds realEnd = real.Now() + limit;
    auto* bytes = reinterpret_cast<unsigned char*>(&r);
    while (have < sizeof r) {
        if (stop && stop()) return Got::Stopped;
        const Seconds until = stop ? std::min(realEnd, real.Now() + detail::kStopCheck) : realEnd;
        const int ready = detail::PollUntil(fd, POLLIN, until, real, detail::AtStop::Waits);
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

// The started reaper: its process descriptor where the kernel has them, so
// that neither a wait nor a kill can reach another process that took its
// number after a host reaped it.
class Reaper {
public:
    Reaper(pid_t pid, int reportFd) : pid(pid), reportFd(reportFd) {
        if (gPidfdWaits) pidfd = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    }

    // The reaper's group: itself, the program and whatever that started.
    void KillGroup() const { ::kill(-pid, SIGKILL); }

    // After KillGroup and Reap: waits, within the margin, until nothing of
    // the group runs any more.
    void AwaitGroupEnd() const {
        Clock& real = detail::PlainClock();
        detail::AwaitGroupEnd(pid, real.Now() + kReaperMargin, real);
    }

    // True once the reaper has ended within the margin; otherwise it is
    // killed. Without a process descriptor its end shows as the end of its
    // report pipe.
    bool AwaitEnd() {
        Clock& real = detail::PlainClock();
        const Seconds until = real.Now() + kReaperMargin;
        bool ended = false;
        if (pidfd.valid()) {
            ended = detail::PollUntil(pidfd.get(), POLLIN, until, real, detail::AtStop::Waits) > 0;
        } else {
            char drain[64];
            while (!ended) {
                const int ready = detail::PollUntil(reportFd, POLLIN, until, real, detail::AtStop::Waits);
                if (ready == 0) break;
                const ssize_t n = ready < 0 ? 0 : ::read(reportFd, drain, sizeof drain);
                ended = n == 0 || (n < 0 && errno != EINTR);
            }
        }
        if (!ended) {
            KillGroup();
            Kill();
        }
        return ended;
    }

    // Reaps it; its wait status, or nullopt when a host that ignores SIGCHLD
    // or reaps in its handler took it first.
    std::optional<int> Reap() {
        siginfo_t info{};
        if (pidfd.valid()) {
            int r;
            while ((r = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd.get()), &info,
                                 WEXITED | __WALL)) < 0 &&
                   errno == EINTR) {
            }
            if (r == 0) return Status(info);
            if (errno != EINVAL) return std::nullopt;
            // A kernel with process descriptors but no wait on them.
        }
        // By number: still this process's child (not yet waited for), it
        // may be killed; one that kept running past its pipe's end would
        // otherwise hold this wait.
        info = {};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT | __WALL) != 0)
            return std::nullopt;
        if (info.si_pid == 0) Kill();
        int status = 0;
        pid_t got;
        while ((got = ::waitpid(pid, &status, __WALL)) < 0 && errno == EINTR) {
        }
        if (got != pid) return std::nullopt;
        return status;
    }

private:
    void Kill() const {
#ifdef SYS_pidfd_send_signal
        if (pidfd.valid() && ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0) == 0) return;
#endif
        ::kill(pid, SIGKILL);
    }

    static int Status(const siginfo_t& info) {
        if (info.si_code == CLD_EXITED) return (info.si_status & 0xff) << 8;
        return info.si_status & 0x7f; // killed or dumped
    }

    pid_t pid;
    int reportFd;
    UniqueFd pidfd;
};

} // namespace

namespace detail {

// For tests only: another program in the reaper's place (nullptr: the
// tool's own), and the waits of a kernel without process descriptors.
void UseReaperForTests(const std::string* path) {
    std::lock_guard lk(gReaperMu);
    gReaperForTests = path ? std::optional<std::string>(*path) : std::nullopt;
}
void UsePidfdWaitsForTests(bool use) { gPidfdWaits = use; }

} // namespace detail

int ChildEnd::ShellStatus() const {
    if (how == How::Exited) return value;
    if (how == How::Signaled) return 128 + value;
    return -1;
}

ChildEnd RunChild(const std::vector<std::string>& argv, Seconds timeLimit, Clock& clock,
                  const std::function<bool()>& stop) {
    using How = ChildEnd::How;
    if (argv.empty()) return {How::StartFailed, EINVAL};
    for (const std::string& a : argv)
        if (a.find('\0') != std::string::npos) return {How::StartFailed, EINVAL};
    std::string reaper;
    try {
        reaper = ReaperPath();
    } catch (const std::exception&) {
        return ReaperFault("childreaper", ENOMEM, "could not be named");
    }
    if (std::optional<ChildEnd> bad = UnusableReaper(reaper)) return *bad;
    std::vector<char*> cargv{reaper.data()};
    for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);

    const auto failed = [&](int err, StartStage stage) {
        return detail::StartFailure(err, stage, reaper, argv.front());
    };
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return failed(errno, StartStage::Reaper);
    UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    // A host that closed one of 0-2 could be handed it for the pipe; and a
    // pipe end that is 3 already would rest on the C library clearing its
    // close-on-exec in place.
    if (writeEnd.get() <= detail::kReaperReportFd) {
        writeEnd = UniqueFd(::fcntl(writeEnd.get(), F_DUPFD_CLOEXEC, detail::kReaperReportFd + 1));
        if (!writeEnd.valid()) return failed(errno, StartStage::Reaper);
    }
    const detail::Spawned child = detail::SpawnProgram(reaper.c_str(), cargv.data(), environ, writeEnd.get());
    writeEnd.Close();
    if (child.pid < 0) return failed(child.err, StartStage::Reaper);
    Reaper running(child.pid, readEnd.get());

    ReaperReport r{};
    std::size_t have = 0;
    const Got got = AwaitReport(readEnd.get(), r, have, timeLimit, clock, stop);
    // Past the limit, stopped, or with the reaper gone, nobody waits for the
    // program any more: its group goes.
    if (got != Got::Report) running.KillGroup();
    const bool ended = running.AwaitEnd();
    // A program that ended, however, takes with it what it left running in
    // its group (a helper in the background): nothing of it writes after its
    // caller read its outputs or went on. The unreaped reaper keeps the
    // group's number its own meanwhile.
    if (got == Got::Report) running.KillGroup();
    const std::optional<int> status = running.Reap();
    running.AwaitGroupEnd();
    if (got == Got::Timeout) return {How::TimedOut, 0};
    if (got == Got::Stopped) return {How::Stopped, 0};
    if (got == Got::Eof) {
        if (have > 0)
            return ReaperFault(reaper, 0, StrFormat("sent a short report (%zu of %zu bytes)", have, sizeof r));
        if (status && WIFEXITED(*status))
            return ReaperFault(reaper, 0, StrFormat("ended (status %d) without its report", WEXITSTATUS(*status)));
        return {How::Lost, 0,
                StrFormat("the tool's reaper %s ended without reporting the program's end (killed from outside)",
                          reaper.c_str())};
    }
    if (!ended) return ReaperFault(reaper, 0, "did not end after its report and was killed");
    if (r.kind == detail::kReaperStartFailed) return failed(r.value, StartStage::Program);
    if (r.kind != detail::kReaperEnded)
        return ReaperFault(reaper, 0, StrFormat("sent a report of unknown kind %d", r.kind));
    if (WIFEXITED(r.value)) return {How::Exited, WEXITSTATUS(r.value)};
    if (WIFSIGNALED(r.value)) return {How::Signaled, WTERMSIG(r.value)};
    return ReaperFault(reaper, 0, StrFormat("sent an unreadable wait status 0x%x", static_cast<unsigned>(r.value)));
}

} // namespace SharedDefs
