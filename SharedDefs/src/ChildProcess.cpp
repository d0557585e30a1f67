// The child runner: the tool's small reaper program (childreaper, beside
// this library) is started without copying the host (see ChildSpawn.h); it
// starts the program in its process group, waits for it and reports its end
// through a pipe, which the tool waits on against the time limit and, when
// asked, the caller's stop.
#include "SharedDefs/ChildProcess.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "ChildSpawn.h"
#include "PollUntil.h"
#include "ReaperReport.h"
#include "SharedDefs/UniqueFd.h"

extern char** environ;

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace SharedDefs {

namespace {

using detail::ReaperReport;

enum class Got { Report, Eof, Timeout, Stopped };

// How often the caller's stop is asked while the program runs.
constexpr Seconds kStopCheck{0.05};

// The reaper's report, awaited for the time limit or until stop (when
// given) says so. The wait is real time, in slices for the stop; only a
// limit that runs out is told to the caller's clock, as a sleep to its
// deadline, so a manual clock moves just as it would for one long wait.
Got AwaitReport(int fd, ReaperReport& r, Seconds limit, Clock& clock, const std::function<bool()>& stop) {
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
// SIGCHLD or reaps its children in a handler may have taken it already.
void Reap(int pidfd) {
    siginfo_t info{};
    while (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | __WALL) < 0 &&
           errno == EINTR) {
    }
}

// The reaper program: beside this library, wherever the tool folder is.
std::string ReaperPath() {
    Dl_info info{};
    std::filesystem::path self;
    if (::dladdr(reinterpret_cast<void*>(&RunChild), &info) && info.dli_fname && info.dli_fname[0] == '/')
        self = info.dli_fname;
    else
        self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path() / "childreaper").string();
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
    for (const std::string& a : argv)
        if (a.find('\0') != std::string::npos) return {How::StartFailed, EINVAL};
    std::string reaper;
    try {
        reaper = ReaperPath();
    } catch (const std::exception&) {
        return {How::StartFailed, ENOENT};
    }
    std::vector<char*> cargv{reaper.data()};
    for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {How::StartFailed, errno};
    UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    const detail::Spawned child = detail::SpawnProgram(reaper.c_str(), cargv.data(), environ, writeEnd.get());
    writeEnd.Close();
    if (child.pid < 0) return {How::StartFailed, child.err};
    const UniqueFd pidfd(child.pidfd);
    if (child.err != 0) {
        Reap(pidfd.get());
        return {How::StartFailed, child.err};
    }

    ReaperReport r{};
    const Got got = AwaitReport(readEnd.get(), r, timeLimit, clock, stop);
    // Past the limit, stopped, or with the reaper gone, nobody waits for the
    // program any more: its group goes.
    if (got != Got::Report) ::kill(-child.pid, SIGKILL);
    Reap(pidfd.get());
    if (got == Got::Timeout) return {How::TimedOut, 0};
    if (got == Got::Stopped) return {How::Stopped, 0};
    if (got == Got::Eof) return {How::Lost, 0};
    if (r.kind == detail::kReaperStartFailed) return {How::StartFailed, r.value};
    if (WIFEXITED(r.value)) return {How::Exited, WEXITSTATUS(r.value)};
    if (WIFSIGNALED(r.value)) return {How::Signaled, WTERMSIG(r.value)};
    return {How::Lost, 0};
}

} // namespace SharedDefs
