// A stop at the moments of a run where no wait looks for one: while a large
// configuration loads, between the run's set-up and the start of its
// command, and while an offline command works or is about to write. Each
// ends the run with the break's closing line and the stop's exit status (1
// for Ctrl+C, 128 plus the signal's number for SIGTERM and SIGHUP), never
// killed by the signal's default action, never "Burn OK!", nothing written.
// A run is held at a chosen moment by a preloaded test shim
// (TestSupport/shim/HoldShim.cpp), which the shipped program knows nothing of.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "CmdLineProgram.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/Files.h"
#include "TestSupport/FolderSnapshot.h"
#include "TestSupport/SignalTaken.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/Spawn.h"
#include "TestSupport/TempDir.h"

namespace {

using BurnCore::Testing::CmdLineProgram;
using Clock = std::chrono::steady_clock;

struct Stop {
    int signal;
    const char* name;
    int sends; // sent back to back
};

const Stop kStops[] = {
    {SIGINT, "SIGINT", 1}, {SIGTERM, "SIGTERM", 1}, {SIGTERM, "SIGTERM", 2}, {SIGHUP, "SIGHUP", 1}};

std::string What(const Stop& s) { return std::string(s.name) + " x" + std::to_string(s.sends); }

int ExitFor(const Stop& s) { return s.signal == SIGINT ? 1 : 128 + s.signal; }

// What the break's closing lines say after the code: the signal that asked
// for it (the operator's Ctrl+C names none).
std::string StoppedBy(const Stop& s) {
    return s.signal == SIGINT ? "" : std::string("; stopped by ") + s.name;
}

std::string Cause(const Stop& s) { return s.signal == SIGINT ? "the operator's break" : s.name; }

// The processor time a running process has used so far, its threads
// included.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name: state is the first, utime the 12th.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 0; i < 11; ++i) rest >> field;
    rest >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// How a run ended after a moment (the stop, or the release of a run held
// with its stop taken). The wall time reads the machine's load as well; the
// processor time the run spent from then on does not, and is what the
// bounds below hold it to.
struct Ending {
    std::optional<int> exit; // none: a signal ended it, or it still ran after a bound far above any stop's reach
    double seconds = 0;
    double cpuSeconds = 0;
    std::string why;
};

Ending EndFrom(pid_t pid, Clock::time_point from, double cpuAtFrom) {
    Ending e;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd p{pidfd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, 60'000)) < 0 && errno == EINTR) {
    }
    e.seconds = std::chrono::duration<double>(Clock::now() - from).count();
    ::close(pidfd);
    if (ready == 0) ::kill(pid, SIGKILL);
    int status = 0;
    rusage used{};
    while (::wait4(pid, &status, 0, &used) < 0 && errno == EINTR) {
    }
    e.cpuSeconds = Seconds(used.ru_utime) + Seconds(used.ru_stime) - cpuAtFrom;
    if (ready == 0) e.why = "the run did not end";
    else if (!WIFEXITED(status)) e.why = "ended by signal " + std::to_string(WTERMSIG(status));
    else e.exit = WEXITSTATUS(status);
    return e;
}

// Sends the stop and waits for the run's end.
Ending EndAfterStop(pid_t pid, const Stop& s) {
    const double cpu = CpuSeconds(pid);
    const auto sent = Clock::now();
    for (int i = 0; i < s.sends; ++i) ::kill(pid, s.signal);
    return EndFrom(pid, sent, cpu);
}

void Report(const std::string& what, const Ending& e) {
    std::printf("%s: ended %.3f s after, %.3f s of processor time\n", what.c_str(), e.seconds, e.cpuSeconds);
}

// Whether a file's bytes have been read since the watch began (inotify
// IN_ACCESS), waited for up to a bound far above any start-up.
bool WaitRead(const std::string& path) {
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, path.c_str(), IN_ACCESS) < 0) return false;
    pollfd p{fd, POLLIN, 0};
    const bool read = ::poll(&p, 1, 60'000) == 1;
    ::close(fd);
    return read;
}

class StopMoments : public CmdLineProgram {
protected:
    // The run of args with its output in out and env in front of the
    // program; the pid is the program's own.
    pid_t StartWith(const std::string& env, const std::string& args, const std::string& out) const {
        return TestSupport::SpawnShell(Command(args, "env " + env + " ") + " >'" + tool.Path(out) + "' 2>&1");
    }

    // The run held by the test shim on a FIFO outside the tool folder, with
    // what the shim reads beside it.
    pid_t StartHeld(const std::string& hold, const std::string& args, const std::string& out) {
        fifo = TestSupport::MakeFifo(scratch.Path("hold-" + std::to_string(++holds)));
        // The sanitizer's runtime is no longer the first library loaded.
        return StartWith("LD_PRELOAD='" BURN_HOLD_SHIM "' "
                         "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
                         "BURN_HOLD_FIFO='" + fifo + "' " + hold,
                         args, out);
    }

    // Waits until the run holds: the FIFO takes a writer once the run has
    // opened it. Its writing end; -1 when the run never held, then ended.
    int Held(pid_t pid) const {
        int hold = -1;
        const auto bound = Clock::now() + std::chrono::seconds(60);
        while ((hold = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
               Clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (hold < 0) ::kill(pid, SIGKILL);
        return hold;
    }

    static Ending NeverHeld(pid_t pid) {
        Ending e = EndFrom(pid, Clock::now(), 0);
        e.exit.reset();
        e.why = "the run never held";
        return e;
    }

    // Waits until the run holds, lands the stop there and lets the run go
    // once its handler has taken it; how the run then ended, timed from its
    // release.
    Ending StopHeld(pid_t pid, const Stop& s) {
        const int hold = Held(pid);
        if (hold < 0) return NeverHeld(pid);
        for (int i = 0; i < s.sends; ++i) ::kill(pid, s.signal);
        EXPECT_TRUE(TestSupport::WaitSignalTaken(pid, s.signal));
        const double cpu = CpuSeconds(pid);
        const auto released = Clock::now();
        EXPECT_EQ(::write(hold, "\n", 1), 1);
        ::close(hold);
        return EndFrom(pid, released, cpu);
    }

    // Lets the held run go and sends the stop after it; how the run then
    // ended, timed from the stop.
    Ending StopAfterRelease(pid_t pid, const Stop& s, std::chrono::milliseconds after) {
        const int hold = Held(pid);
        if (hold < 0) return NeverHeld(pid);
        const auto released = Clock::now();
        EXPECT_EQ(::write(hold, "\n", 1), 1);
        ::close(hold);
        std::this_thread::sleep_until(released + after);
        return EndAfterStop(pid, s);
    }

    TestSupport::TempDir scratch;
    std::string fifo;
    int holds = 0;
};

// A configuration of a system image and size bytes of sections of notes,
// which take seconds to load (tens under the sanitizers).
std::string LargeConfig(std::size_t size) {
    std::string text = "[config]\nlinenum = 1\n"
                       "[system]\nsyspath = system.bin\nburnaddr = 0x100000\n"
                       "[storage_cfg]\nopt_storage_list = ap_flash\n";
    text.reserve(size + 4096);
    const std::string items = "item0 = product_a\nitem1 = product_b\nitem2 = product_c\nitem3 = product_d\n"
                              "item4 = product_e\nitem5 = product_f\nitem6 = product_g\nitem7 = product_h\n";
    for (int n = 0; text.size() < size; ++n) text += "[notes_" + std::to_string(n) + "]\n" + items;
    return text;
}

// A stop sent once the run is seen reading a configuration of 16 MB ends the
// load where it is, and the run goes without listing the files its text
// names, as a failed load would.
TEST_F(StopMoments, AStopWhileTheConfigurationLoadsEndsTheRunWithTheBreak) {
    tool.Write("config.ini", LargeConfig(16u << 20));
    for (const Stop& s : kStops) {
        SCOPED_TRACE(What(s));
        const std::string out = "load-" + What(s) + ".out";
        const pid_t pid = StartWith("", "burn", out);
        ASSERT_TRUE(WaitRead(tool.Path("config.ini"))) << tool.Read(out);
        const Ending e = EndAfterStop(pid, s);
        Report("16 MB load, " + What(s), e);

        const std::string said = tool.Read(out);
        ASSERT_TRUE(e.exit) << e.why << "\n" << said;
        EXPECT_EQ(*e.exit, ExitFor(s)) << said;
        const std::string closing = "command line finished, ret=0x00000099 (download break)" + StoppedBy(s);
        EXPECT_NE(LastLine(said).find(closing), std::string::npos) << closing << "\n" << said;
        EXPECT_NE(said.find("LoadParaToArgs broken off by " + Cause(s)), std::string::npos) << said;
        EXPECT_EQ(said.find("Burn OK!"), std::string::npos) << said;
        EXPECT_LT(e.cpuSeconds, 1.0) << said;
        EXPECT_LT(e.seconds, 10.0) << said;
    }
}

// A stop counts from the moment the run's handlers are set: one that comes
// then or in the moments after, before or while a configuration of 60 MB
// loads, ends the run within half a second of it, with the break's closing
// line, and the load lists no file its text names.
TEST_F(StopMoments, AStopFromTheHandlersOnEndsTheRunWithinHalfASecond) {
    tool.Write("config.ini", LargeConfig(60u << 20));
    const Stop ctrlC{SIGINT, "SIGINT", 1};
    for (const int ms : {0, 5, 20, 40, 70, 90, 120}) {
        SCOPED_TRACE(std::to_string(ms) + " ms after the handlers");
        const std::string out = "handlers-" + std::to_string(ms) + ".out";
        const pid_t pid = StartHeld("BURN_HOLD_AT_HANDLERS=1", "burn", out);
        const Ending e =
            ms == 0 ? StopHeld(pid, ctrlC) : StopAfterRelease(pid, ctrlC, std::chrono::milliseconds(ms));
        Report("60 MB configuration, Ctrl+C " + std::to_string(ms) + " ms after the handlers", e);

        const std::string said = tool.Read(out);
        ASSERT_TRUE(e.exit) << e.why << "\n" << said;
        EXPECT_EQ(*e.exit, 1) << said;
        const std::string closing = "command line finished, ret=0x00000099 (download break)";
        EXPECT_NE(LastLine(said).find(closing), std::string::npos) << closing << "\n" << said;
        EXPECT_EQ(said.find("Burn OK!"), std::string::npos) << said;
        // No step takes the stop for a fault of its own.
        EXPECT_EQ(said.find("A fatal error occurred"), std::string::npos) << said;
        // The work after the stop is bounded by processor time, so that a busy
        // machine's wait for a core counts for nothing; the wall clock only
        // bounds a wait that does no work.
        EXPECT_LT(e.cpuSeconds, 0.5) << said;
        EXPECT_LT(e.seconds, 5.0) << said;
    }
}

// The run holds between its set-up and its command; the stop lands there,
// and the run is let go only once its handler has taken it. The command's
// own start (its reset of the stop) must not drop it: the burn ends with the
// break before it touches the board.
TEST_F(StopMoments, AStopBetweenSetUpAndTheCommandEndsItBeforeTheBoard) {
    for (const Stop& s : kStops) {
        SCOPED_TRACE(What(s));
        TestSupport::SimBoardProcess board;
        ConfigureBoardLine(board.Port());
        const std::string out = "held-" + What(s) + ".out";
        const Ending e = StopHeld(StartHeld("", "burn", out), s);

        const std::string said = tool.Read(out);
        ASSERT_TRUE(e.exit) << e.why << "\n" << said;
        EXPECT_EQ(*e.exit, ExitFor(s)) << said;
        const std::string closing = "burn failed: line 0, port " + board.Port() +
                                    ", step start, ret=0x99 (download break)" + StoppedBy(s) +
                                    "; the run was broken off: start it again";
        EXPECT_NE(said.find(closing), std::string::npos) << closing << "\n" << said;
        EXPECT_EQ(said.find("Burn OK!"), std::string::npos) << said;
        EXPECT_FALSE(SystemBurned(board));
    }
}

// The offline commands end at the first stop, and write nothing: it lands
// once the command has read its input (the image body, the key, the eFuse
// XML) and the command looks for it again before it writes.
TEST_F(StopMoments, AnOfflineCommandStoppedAfterItsInputWritesNothing) {
    ASSERT_EQ(Run("genkey k_priv.key k_pub.key").status, 0);
    // The configured keys, which the head is signed with.
    ASSERT_EQ(Run("genkey priv.key pub.key").status, 0);
    const std::filesystem::path samples =
        std::filesystem::path(BURN_TEST_DATA).parent_path().parent_path().parent_path() / "config";
    std::filesystem::copy_file(samples / "efuse_config.xsd", File("e.xsd"));
    std::filesystem::copy_file(samples / "efuse_config.xml", File("e.xml"));
    struct Case {
        const char* args;
        const char* command;
        const char* input; // the run holds after its first read of it
        Stop stop;
    };
    const Case cases[] = {
        {"genimghd system", "genimghd", "system.bin", {SIGINT, "SIGINT", 1}},
        // The private key is the last file read before the head is written:
        // only the look before the write stands between the stop and it.
        {"genimghd system", "genimghd", "priv.key", {SIGTERM, "SIGTERM", 1}},
        {"genkeycsrc --input k_pub.key --output key.c", "genkeycsrc", "k_pub.key", {SIGTERM, "SIGTERM", 1}},
        {"otpbuilder -s e.xsd -m e.xml -o e.bin", "otpbuilder", "e.xml", {SIGHUP, "SIGHUP", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const std::string out = std::string(c.command) + "-" + c.input + ".out";
        const Ending e =
            StopHeld(StartHeld("BURN_HOLD_AFTER_READ='" + tool.Path(c.input) + "'", c.args, out), c.stop);
        Report(std::string(c.command) + ", " + What(c.stop) + " after its input", e);

        const std::string said = tool.Read(out);
        ASSERT_TRUE(e.exit) << e.why << "\n" << said;
        EXPECT_EQ(*e.exit, ExitFor(c.stop)) << said;
        EXPECT_NE(said.find(std::string(c.command) + " broken off by " + Cause(c.stop) + ", nothing written"),
                  std::string::npos)
            << said;
        const std::string closing = "command line finished, ret=0x00000099 (download break)" + StoppedBy(c.stop);
        EXPECT_NE(LastLine(said).find(closing), std::string::npos) << closing << "\n" << said;
        auto outputs = RunRecords();
        outputs.insert(out);
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), outputs),
                  std::vector<std::string>{});
        EXPECT_LT(e.cpuSeconds, 0.5) << said;
    }
}

// The sample eFuse schema as e.xsd and, as e.xml, a valid eFuse XML of
// 60 MB: the sample with many comments.
void WriteLargeEfuseXml(const TestSupport::TempDir& tool) {
    const std::filesystem::path samples =
        std::filesystem::path(BURN_TEST_DATA).parent_path().parent_path().parent_path() / "config";
    std::filesystem::copy_file(samples / "efuse_config.xsd", tool.Path("e.xsd"));
    std::string xml = TestSupport::ReadString((samples / "efuse_config.xml").string());
    const std::string note = "\n    <!-- a note of the maker, kept with the file -->";
    std::string notes;
    notes.reserve((60u << 20) + note.size());
    while (notes.size() < (60u << 20)) notes += note;
    const std::string open = "<efuse-config>";
    xml.insert(xml.find(open) + open.size(), notes);
    tool.Write("e.xml", xml);
}

// otpbuilder reads its eFuse XML a piece at a time and looks for a stop
// between the pieces: a SIGTERM as a valid XML of 60 MB (the sample with
// many comments) is first read, or a second after the start, ends the run
// within half a second, with no image made.
TEST_F(StopMoments, ASigtermEndsTheParseOfALargeEfuseXmlWithinHalfASecond) {
    WriteLargeEfuseXml(tool);
    const Stop term{SIGTERM, "SIGTERM", 1};
    for (const int ms : {0, 1000}) {
        SCOPED_TRACE(std::to_string(ms) + " ms after the start");
        const std::string out = "otp-" + std::to_string(ms) + ".out";
        const auto start = Clock::now();
        const pid_t pid = StartWith("", "otpbuilder -s e.xsd -m e.xml -o e.bin", out);
        // Once the XML is read the handlers are set, however slow the start.
        ASSERT_TRUE(WaitRead(File("e.xml"))) << tool.Read(out);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
        const Ending e = EndAfterStop(pid, term);
        Report("otpbuilder of a 60 MB XML, SIGTERM " + std::to_string(ms) + " ms after the start", e);

        const std::string said = tool.Read(out);
        ASSERT_TRUE(e.exit) << e.why << "\n" << said;
        EXPECT_EQ(*e.exit, 128 + SIGTERM) << said;
        EXPECT_NE(said.find("otpbuilder broken off by SIGTERM, nothing written"), std::string::npos) << said;
        const std::string closing = "command line finished, ret=0x00000099 (download break)" + StoppedBy(term);
        EXPECT_NE(LastLine(said).find(closing), std::string::npos) << closing << "\n" << said;
        EXPECT_FALSE(std::filesystem::exists(File("e.bin")));
        EXPECT_LT(e.cpuSeconds, 0.5) << said;
        EXPECT_LT(e.seconds, 5.0) << said;
    }
}

// The eFuse XML is checked as it is read, a piece of 256 KiB at a time: a
// stop that lands as the first piece of a 60 MB XML is read lets the run
// parse that piece and read nothing more, however fast the build parses.
TEST_F(StopMoments, AStopAtTheFirstPieceOfALargeEfuseXmlReadsNoMore) {
    WriteLargeEfuseXml(tool);
    const Stop term{SIGTERM, "SIGTERM", 1};
    const std::string reads = scratch.Path("e.xml.reads");
    const std::string hold = "BURN_HOLD_AFTER_READ='" + File("e.xml") + "' BURN_HOLD_READS_TO='" + reads + "'";
    const Ending e = StopHeld(StartHeld(hold, "otpbuilder -s e.xsd -m e.xml -o e.bin", "otp-held.out"), term);
    Report("otpbuilder of a 60 MB XML, SIGTERM at its first read", e);

    const std::string said = tool.Read("otp-held.out");
    ASSERT_TRUE(e.exit) << e.why << "\n" << said;
    EXPECT_EQ(*e.exit, 128 + SIGTERM) << said;
    EXPECT_NE(said.find("otpbuilder broken off by SIGTERM, nothing written"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(File("e.bin")));
    // The bytes of the XML read from the stop on: the read it came in, and
    // every one after.
    std::istringstream counts(TestSupport::ReadString(reads));
    std::uint64_t read = 0;
    for (std::uint64_t n = 0; counts >> n;) read += n;
    EXPECT_GT(read, 0u);
    EXPECT_LE(read, 256u << 10) << "more than one piece of the XML read from the stop on";
}

// A header of a 3000 MiB body takes seconds to hash: one Ctrl+C once the
// body is seen being read ends the command within half a second, and no
// head file is made. The body is a sparse file, which costs no disk.
TEST_F(StopMoments, OneCtrlCEndsTheHashOfALargeBodyWithoutAHead) {
    tool.Write("config.ini", "[config]\nlinenum = 1\n"
                             "[system]\nsyspath = big.bin\nburnaddr = 0x100000\n"
                             "[storage_cfg]\nopt_storage_list = ap_flash\n");
    tool.Write("big.bin", "");
    std::filesystem::resize_file(File("big.bin"), 3000ull << 20);
    const auto before = TestSupport::FolderSnapshot(tool.Path());
    const Stop ctrlC{SIGINT, "SIGINT", 1};
    const pid_t pid = StartWith("", "genimghd system", "big.out");
    ASSERT_TRUE(WaitRead(File("big.bin"))) << tool.Read("big.out");
    const Ending e = EndAfterStop(pid, ctrlC);
    Report("genimghd of a 3000 MiB body, one Ctrl+C", e);

    const std::string said = tool.Read("big.out");
    ASSERT_TRUE(e.exit) << e.why << "\n" << said;
    EXPECT_EQ(*e.exit, 1) << said;
    EXPECT_NE(said.find("genimghd broken off by the operator's break, nothing written"), std::string::npos) << said;
    EXPECT_NE(LastLine(said).find("command line finished, ret=0x00000099 (download break)"), std::string::npos)
        << said;
    EXPECT_FALSE(std::filesystem::exists(File("big_head.bin")));
    auto outputs = RunRecords();
    outputs.insert("big.out");
    EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), outputs),
              std::vector<std::string>{});
    EXPECT_LT(e.cpuSeconds, 0.5) << said;
    EXPECT_LT(e.seconds, 10.0) << said;
}

} // namespace
