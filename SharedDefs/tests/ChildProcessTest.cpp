// The child runner: every way a program can end reaches the caller whatever
// the host does with its signals, standard input is /dev/null, and a program
// that outlives its time limit is killed with everything it started.
#include "SharedDefs/ChildProcess.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "ReaperReport.h"
#include "TestSupport/HeldCommand.h"
#include "TestSupport/HostSignals.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/ReaperSwap.h"
#include "TestSupport/TempDir.h"

extern char** environ;

using SharedDefs::ChildEnd;
using SharedDefs::RunChild;
using SharedDefs::Seconds;
using How = ChildEnd::How;
using TestSupport::HostSignals;
using Host = TestSupport::HostSignalState;

namespace {

std::vector<std::string> Sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

// Alive and not a zombie waiting for a parent that does not reap.
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// No child of this process is left, ended or not: every reaper was reaped.
bool NoChildLeft() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT | __WALL) != 0 && errno == ECHILD;
}

TEST(ChildProcess, EveryEndReachesTheCallerWhateverTheHostsSignals) {
    TestSupport::TempDir dir;
    const std::string folder = dir.Path();
    struct Case {
        std::vector<std::string> argv;
        How how;
        int value;
        int shellStatus;
    };
    const Case cases[] = {
        {Sh("exit 0"), How::Exited, 0, 0},
        {Sh("exit 3"), How::Exited, 3, 3},
        {Sh("exit 200"), How::Exited, 200, 200},
        // The program's own children are waited for as usual: it starts with
        // SIGCHLD at its default whatever the host had.
        {Sh("/bin/sh -c 'exit 5'; exit $?"), How::Exited, 5, 5},
        // Standard input is /dev/null, never the host's.
        {Sh("[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ]"), How::Exited, 0, 0},
        // No signal the host blocks stays blocked in the program.
        {Sh("kill -TERM $$; exit 0"), How::Signaled, SIGTERM, 128 + SIGTERM},
        // The reaper killed from outside: nobody can tell how the program
        // ended, and what is left of its group goes.
        {Sh("kill -KILL $PPID; sleep 30"), How::Lost, 0, -1},
        {{"/no/such/program"}, How::StartFailed, ENOENT, -1},
        {{folder}, How::StartFailed, EACCES, -1},
        {{}, How::StartFailed, EINVAL, -1},
        {{"/bin/sh", "-c", std::string("exit 0\0", 7)}, How::StartFailed, EINVAL, -1},
        // More than the system takes in one argument: the program's fault.
        {{"/bin/sh", "-c", "exit 0", std::string(200000, 'x')}, How::StartFailed, E2BIG, -1},
    };
    // Also as on a kernel without pidfd waits: by the reaper's number.
    for (const bool pidfd : {true, false}) {
        std::optional<TestSupport::NoPidfdWaits> byNumber;
        if (!pidfd) byNumber.emplace();
        for (const Host host : {Host::Default, Host::IgnoresSigchld, Host::ReapsInHandler, Host::BlocksSigterm}) {
            HostSignals state(host);
            for (const auto& c : cases) {
                const std::string what = std::string(pidfd ? "" : "waits by number, ") + TestSupport::Name(host) +
                                         ": " + (c.argv.empty() ? "(no argv)" : c.argv.back());
                const ChildEnd end = RunChild(c.argv, Seconds(20));
                EXPECT_EQ(end.how, c.how) << what;
                EXPECT_EQ(end.value, c.value) << what;
                EXPECT_EQ(end.ShellStatus(), c.shellStatus) << what;
                EXPECT_TRUE(NoChildLeft()) << what;
            }
        }
    }
}

// The limit is measured on the caller's clock; the program and a helper it
// left running in the background are both killed.
TEST(ChildProcess, PastTheLimitTheWholeGroupIsKilled) {
    TestSupport::TempDir dir;
    const std::string pidFile = dir.Path("helper.pid");
    for (const Host host : {Host::Default, Host::IgnoresSigchld}) {
        HostSignals state(host);
        TestSupport::ManualClock clock;
        const auto start = std::chrono::steady_clock::now();
        const ChildEnd end =
            RunChild(Sh("sleep 300 & echo $! > '" + pidFile + "'; wait; exit 0"), Seconds(1), clock);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(end.how, How::TimedOut) << TestSupport::Name(host);
        EXPECT_EQ(end.ShellStatus(), -1);
        EXPECT_EQ(clock.Now(), Seconds(1)) << "the wait ran out on the caller's clock";
        EXPECT_LT(took, std::chrono::seconds(5));

        std::ifstream in(pidFile);
        pid_t helper = 0;
        ASSERT_TRUE(in >> helper) << "the program ran";
        bool gone = false;
        // Bounded well inside the helper's own life: only a helper left alive stays.
        for (int i = 0; i < 2000 && !gone; ++i) {
            gone = !Running(helper);
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(gone) << "the background helper " << helper << " outlived the limit";
    }
}

// However the program ends, what it left running in the background has
// ended when the runner comes back: nothing of it writes after the caller
// read the program's outputs or went on.
TEST(ChildProcess, WhatTheProgramLeftInTheBackgroundEndsWithIt) {
    TestSupport::TempDir dir;
    const std::string pidFile = dir.Path("helper.pid");
    const struct {
        const char* end;
        How how;
    } cases[] = {{"exit 0", How::Exited}, {"exit 3", How::Exited}, {"kill -TERM $$", How::Signaled}};
    for (const Host host : {Host::Default, Host::IgnoresSigchld}) {
        HostSignals state(host);
        for (const auto& c : cases) {
            const std::string what = TestSupport::Name(host) + std::string(": ") + c.end;
            std::filesystem::remove(pidFile);
            const ChildEnd end = RunChild(Sh("sleep 300 & echo $! > '" + pidFile + "'; " + c.end), Seconds(60));
            EXPECT_EQ(end.how, c.how) << what;
            std::ifstream in(pidFile);
            pid_t helper = 0;
            ASSERT_TRUE(in >> helper) << what;
            EXPECT_FALSE(Running(helper)) << what << ": the helper " << helper << " outlived the program";
            if (Running(helper)) ::kill(helper, SIGKILL);
        }
    }
}

// The descriptors a process holds: number and what it points at.
std::map<int, std::string> Descriptors(pid_t pid) {
    std::map<int, std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        out[std::stoi(e.path().filename().string())] = std::filesystem::read_symlink(e.path(), ec).string();
    return out;
}

// Blocked in one of these calls: a process that has reached its wait is
// done opening and closing (the dynamic loader's and C library's files, the
// reaper's start-up pipe), so what it holds now is what it keeps.
bool BlockedIn(pid_t pid, std::initializer_list<long> calls) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(in >> number)) return false;
    for (const long call : calls)
        if (number == call) return true;
    return false;
}

// While the program runs, neither it nor the reaper that waits for it holds
// a descriptor of the host beyond 0-2 (the reaper: its two pipes besides), be
// it inheritable or close-on-exec; and the caller's stop ends it, with its
// group, at once.
TEST(ChildProcess, NeitherTheProgramNorItsReaperHoldsTheHostsDescriptors) {
    TestSupport::TempDir dir;
    const std::string marker = dir.Write("marker", "x");
    const int inheritable = ::open(marker.c_str(), O_RDONLY);
    const int closeOnExec = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inheritable, 3);
    ASSERT_GE(closeOnExec, 3);
    const std::string pids = dir.Path("pids");

    std::map<int, std::string> programFds, reaperFds;
    pid_t program = 0, reaper = 0;
    // Asked every 50 ms: once the program sleeps and the reaper waits for
    // it, look and stop it.
    const auto lookedAndStop = [&] {
        std::ifstream in(pids);
        if (!(in >> program >> reaper) || !BlockedIn(program, {SYS_clock_nanosleep, SYS_nanosleep}) ||
            !BlockedIn(reaper, {SYS_ppoll}))
            return false;
        programFds = Descriptors(program);
        reaperFds = Descriptors(reaper);
        return true;
    };
    const ChildEnd end = RunChild(Sh("echo $$ $PPID > '" + pids + "'; exec sleep 300"), Seconds(120),
                                  SharedDefs::SystemClock(), lookedAndStop);
    ::close(inheritable);
    ::close(closeOnExec);

    EXPECT_EQ(end.how, How::Stopped);
    std::set<int> numbers;
    for (const auto& [fd, target] : programFds) numbers.insert(fd);
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(reaperFds.size(), 4u) << "0-2 and the report pipe";
    for (const auto& [fd, target] : reaperFds) {
        EXPECT_NE(target, marker) << "the reaper holds the host's descriptor " << fd;
        if (fd > 2) {
            EXPECT_EQ(target.rfind("pipe:", 0), 0u) << fd << " -> " << target;
        }
    }
    bool gone = false;
    for (int i = 0; i < 2000 && !gone; ++i) {
        gone = !Running(program);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the stopped program " << program << " runs on";
}

// Also while a stop is asked that never says so: its checks are no sleeps.
TEST(ChildProcess, AProgramThatEndsInTimeLeavesTheClockAlone) {
    for (const std::function<bool()>& stop : {std::function<bool()>(), std::function<bool()>([] { return false; })}) {
        TestSupport::ManualClock clock;
        const ChildEnd end = RunChild(Sh("sleep 0.3; exit 7"), Seconds(60), clock, stop);
        EXPECT_EQ(end.how, How::Exited);
        EXPECT_EQ(end.value, 7);
        EXPECT_EQ(clock.Now(), Seconds(0));
    }
}

// A reaper that is missing, no program, or that answers wrongly is named
// with its folder, never taken for the program's end; nothing of it is left,
// and the wait ends within the time limit and the reaper's short margin,
// whether its end is awaited through its process descriptor or by number.
TEST(ChildProcess, ABrokenReaperIsNamedAndLeavesNothing) {
    TestSupport::TempDir dir;
    const std::string pidFile = dir.Path("reaper.pid");
    const auto cases = TestSupport::BrokenReapers(dir, "echo $$ > '" + pidFile + "'\n");
    constexpr auto kLimit = std::chrono::seconds(20);
    for (const bool pidfd : {true, false}) {
        std::optional<TestSupport::NoPidfdWaits> byNumber;
        if (!pidfd) byNumber.emplace();
        for (const auto& c : cases) {
            const std::string what = std::string(pidfd ? "" : "waits by number: ") + c.path;
            std::filesystem::remove(pidFile);
            TestSupport::ReaperSwap swap(c.path);
            const auto start = std::chrono::steady_clock::now();
            const ChildEnd end = RunChild(Sh("exit 0"), Seconds(20));
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(end.how, How::ReaperFailed) << what;
            EXPECT_EQ(end.cause, "the tool's reaper " + c.path + " " + c.says) << what;
            EXPECT_EQ(end.advice, "reinstall the tool folder " + std::filesystem::path(c.path).parent_path().string() +
                                      " (its programs and libraries together)")
                << what;
            EXPECT_LT(took, kLimit) << what;
            EXPECT_TRUE(NoChildLeft()) << what;
            std::ifstream in(pidFile);
            pid_t reaper = 0;
            if (in >> reaper) {
                EXPECT_FALSE(Running(reaper)) << what << " runs on as " << reaper;
            }
        }
    }
}

#ifndef SYS_close_range
constexpr long kCloseRange = 436;
#else
constexpr long kCloseRange = SYS_close_range;
#endif
#ifndef SYS_clone3
constexpr long kClone3 = 435;
#else
constexpr long kClone3 = SYS_clone3;
#endif

// A system call the sandbox answers with an errno instead of running it.
using Refusal = std::pair<long, int>;

// Runs body in a child process of this test, under a seccomp filter that
// refuses each listed call (in the child and everything it starts), and
// gives what body answered; nothing when no filter can be set here.
std::optional<std::string> UnderFilter(const std::vector<Refusal>& refused, const std::function<std::string()>& body) {
#if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
    return std::nullopt;
    constexpr unsigned kArch = 0;
#endif
    std::vector<sock_filter> filter{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const auto& [call, err] : refused) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(err)));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog prog{static_cast<unsigned short>(filter.size()), filter.data()};

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        // 'S': no filter could be set; 'R' and body's answer otherwise.
        std::string said = "S";
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0)
            said = "R" + body();
        (void)!::write(report[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string said;
    char buf[512];
    ssize_t n;
    while ((n = ::read(report[0], buf, sizeof buf)) > 0) said.append(buf, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(said.empty()) << "the filtered child ended without a word, status " << status;
    if (said.empty() || said[0] == 'S') return std::nullopt;
    return said.substr(1);
}

// A sandbox that denies close_range and unshare (container profiles older
// than close_range) still lets programs start: the C library's spawn closes
// what it must by other means.
TEST(ChildProcess, AProgramStartsUnderAFilterDenyingCloseRangeAndUnshare) {
    const auto said = UnderFilter({{kCloseRange, EPERM}, {SYS_unshare, EPERM}}, []() -> std::string {
        // The filter holds: both calls are refused here and in every child.
        if (::syscall(kCloseRange, 1000, 1000, 0) == 0 || errno != EPERM || ::unshare(CLONE_FILES) == 0 ||
            errno != EPERM)
            return "S";
        const ChildEnd end = RunChild(Sh("exit 7"), Seconds(60));
        return end.how == How::Exited && end.value == 7 ? "Y" : "N";
    });
    if (!said || *said == "S") GTEST_SKIP() << "a seccomp filter cannot be set here";
    EXPECT_EQ(*said, "Y") << "the program did not start under the filter";
}

// An end as text, for ends told across a process boundary.
std::string Told(const ChildEnd& end) {
    return std::to_string(static_cast<int>(end.how)) + " " + std::to_string(end.value) + " [" + end.cause + "] [" +
           end.advice + "]";
}

const std::string kShort = "the system could not start a program now";
const std::string kSandbox = "check the sandbox or security policy the tool runs under";
// EMFILE is the process's own descriptor limit, not the system's shortage.
const std::string kOwnLimit = "the tool's process reached its own limit of open files (Too many open files)";
const std::string kRaiseLimit = "raise that limit (ulimit -n) in the shell or service that starts the tool or its "
                                "host program";

// Starts the system cannot make now (out of processes or memory) or refuses
// to make (a sandbox), be it the reaper's or the reaper's of the program, are
// told in the system's terms: neither the tool folder nor the program is
// blamed.
TEST(ChildProcess, AStartTheSystemCannotOrWillNotMakeIsTheSystems) {
    const std::string reaper =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "childreaper").string();
    const std::string folder = std::filesystem::path(reaper).parent_path().string();
    const TestSupport::ReaperSwap swap(reaper);
    struct Case {
        std::vector<Refusal> refused;
        ChildEnd end;
    };
    const std::string refusedReaper = "the system refused to start the tool's reaper " + reaper;
    const std::string noexec = kSandbox + ", and that " + folder + " is not on a file system mounted noexec";
    std::vector<Case> cases = {
        {{{SYS_clone, EAGAIN}, {kClone3, EAGAIN}},
         {How::SystemFailed, EAGAIN, kShort + " (Resource temporarily unavailable)", "try again"}},
        {{{SYS_clone, ENOMEM}, {kClone3, ENOMEM}},
         {How::SystemFailed, ENOMEM, kShort + " (Cannot allocate memory)", "try again"}},
        {{{SYS_execve, EPERM}, {SYS_execveat, EPERM}},
         {How::SystemFailed, EPERM, refusedReaper + " (Operation not permitted)", noexec}},
        {{{SYS_execve, EACCES}, {SYS_execveat, EACCES}},
         {How::SystemFailed, EACCES, refusedReaper + " (Permission denied)", noexec}},
    };
#ifdef SYS_vfork
    // The reaper starts, its fork of the program fails.
    cases.push_back({{{SYS_vfork, EAGAIN}},
                     {How::SystemFailed, EAGAIN, kShort + " (Resource temporarily unavailable)", "try again"}});
#endif
    for (const Case& c : cases) {
        const auto said = UnderFilter(c.refused, [] {
            const ChildEnd end = RunChild(Sh("exit 0"), Seconds(60));
            return Told(end) + (NoChildLeft() ? "" : " (a child is left)");
        });
        if (!said) GTEST_SKIP() << "a seccomp filter cannot be set here";
        EXPECT_EQ(*said, Told(c.end));
    }
}

// The reaper's report of a failed start of the program: the system's
// failures in its terms, the program's own (missing, not executable, no
// program) as the program's.
TEST(ChildProcess, AFailedStartOfTheProgramIsToldAsWhoseItIs) {
    TestSupport::TempDir dir;
    const ChildEnd cases[] = {
        {How::SystemFailed, EAGAIN, kShort + " (Resource temporarily unavailable)", "try again"},
        {How::SystemFailed, ENOMEM, kShort + " (Cannot allocate memory)", "try again"},
        {How::SystemFailed, EMFILE, kOwnLimit, kRaiseLimit},
        {How::SystemFailed, ENFILE, kShort + " (Too many open files in system)", "try again"},
        {How::SystemFailed, EPERM, "the system refused to start /bin/sh (Operation not permitted)", kSandbox},
        {How::StartFailed, ENOENT},
        {How::StartFailed, EACCES},
        {How::StartFailed, ENOEXEC},
    };
    for (const ChildEnd& want : cases) {
        const TestSupport::ReaperSwap swap(TestSupport::StartFailingReaper(dir, want.value));
        EXPECT_EQ(Told(RunChild(Sh("exit 0"), Seconds(60))), Told(want));
        EXPECT_TRUE(NoChildLeft()) << want.value;
    }
}

// With every descriptor its limit allows in use, the runner's own start
// fails with EMFILE: told as this process's limit, with no retry advice.
TEST(ChildProcess, AStartPastThisProcesssDescriptorLimitNamesTheLimit) {
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    std::vector<int> held;
    int fd;
    while ((fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0 && fd < 64) held.push_back(fd);
    if (fd >= 0) ::close(fd);
    rlimit low = was;
    low.rlim_cur = 64; // every descriptor below it is open now
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const ChildEnd end = RunChild(Sh("exit 0"), Seconds(60));
    ::setrlimit(RLIMIT_NOFILE, &was);
    for (const int h : held) ::close(h);
    EXPECT_EQ(Told(end), Told({How::SystemFailed, EMFILE, kOwnLimit, kRaiseLimit}));
    EXPECT_TRUE(NoChildLeft());
}

// Resident memory of a process in KB; 0 when it is gone.
long ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// When the runner comes back from a stop, nothing of the program's group
// runs any more: no helper can still write a file once the caller goes on.
// The helper here holds much memory, so that it takes a while to die.
TEST(ChildProcess, AStoppedGroupHasEndedWhenTheRunnerComesBack) {
    TestSupport::TempDir dir;
    const std::string pids = dir.Path("pids");
    pid_t helper = 0, group = 0;
    // Stops once the helper holds its memory; the reaper leads the group.
    const auto heavyThenStop = [&] {
        if (!helper && !(std::ifstream(pids) >> helper >> group)) return false;
        return ResidentKb(helper) >= 96 * 1024;
    };
    const ChildEnd end =
        RunChild(Sh("dd if=/dev/zero of=/dev/null bs=128M count=1000000 2>/dev/null & echo $! $PPID > '" + pids +
                    ".new' && mv '" + pids + ".new' '" + pids + "'; wait"),
                 Seconds(120), SharedDefs::SystemClock(), heavyThenStop);
    EXPECT_EQ(end.how, How::Stopped);
    ASSERT_GT(helper, 0);
    EXPECT_FALSE(Running(helper)) << "the helper is still dying";
    EXPECT_FALSE(TestSupport::GroupAlive(group)) << "a process of the group runs on";
    EXPECT_TRUE(NoChildLeft());
}

// The tool's reaper started on script as the runner starts it (its own
// group, the write end of report as its descriptor 3), from a thread of
// its own that has ended when this returns. Returns the reaper's pid.
pid_t StartReaperFromAThread(const std::string& script, int reportWriteEnd) {
    const std::string reaper =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "childreaper").string();
    pid_t pid = -1;
    std::thread starter([&] {
        std::vector<std::string> args{reaper, "/bin/sh", "-c", script};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, reportWriteEnd, SharedDefs::detail::kReaperReportFd);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        if (posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
    });
    starter.join();
    return pid;
}

// The reaper watches the process that started it, not the thread: in a host
// with a thread per line the starting thread may end while the process
// lives, and the program then runs to its end and is reported as usual.
TEST(ChildProcess, TheReaperOutlivesTheThreadThatStartedIt) {
    TestSupport::TempDir dir;
    TestSupport::HeldCommand held(dir, "program");
    const std::string late = dir.Path("late");
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t reaper = StartReaperFromAThread(held.HoldLines() + "echo done > '" + late + "'\n", report[1]);
    ::close(report[1]);
    ASSERT_GT(reaper, 0);
    ASSERT_TRUE(held.WaitStarted());

    // A blocking open: it waits until the program reads the FIFO.
    const int release = ::open(dir.Path("program.release").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(release, 0);
    EXPECT_EQ(::write(release, "\n", 1), 1);
    ::close(release);
    SharedDefs::detail::ReaperReport r{};
    EXPECT_EQ(::read(report[0], &r, sizeof r), static_cast<ssize_t>(sizeof r));
    EXPECT_EQ(r.kind, SharedDefs::detail::kReaperEnded);
    EXPECT_EQ(r.value, 0);
    EXPECT_TRUE(std::filesystem::exists(late));
    ::close(report[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(reaper, &status, 0), reaper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// When the process that started the reaper is gone (its end of the report
// pipe closed, as a killed or crashed tool's is), the program's group ends
// within a second, helpers included, and nothing it would do afterwards is
// done.
TEST(ChildProcess, TheProgramsGroupEndsWhenTheToolIsGone) {
    TestSupport::TempDir dir;
    TestSupport::HeldCommand held(dir, "program");
    const std::string late = dir.Path("late");
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t reaper =
        StartReaperFromAThread("sleep 300 &\n" + held.HoldLines() + "echo done > '" + late + "'\n", report[1]);
    ::close(report[1]);
    ASSERT_GT(reaper, 0);
    ASSERT_TRUE(held.WaitStarted());
    const pid_t group = held.Group();
    ASSERT_EQ(group, reaper) << "the reaper leads the program's group";

    ::close(report[0]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (TestSupport::GroupAlive(group) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool alive = TestSupport::GroupAlive(group);
    EXPECT_FALSE(alive) << "the program's group outlived the tool by a second";
    held.Release(); // a survivor would write now
    if (alive) ::kill(-group, SIGKILL);
    int status = 0;
    EXPECT_EQ(::waitpid(reaper, &status, 0), reaper);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_FALSE(std::filesystem::exists(late));
}

} // namespace
