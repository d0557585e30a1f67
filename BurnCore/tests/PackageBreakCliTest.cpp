// The operator's break (Ctrl+C) during pkg2img: the extractor runs in a
// process group of its own, out of the terminal's reach, so the break must
// end it; the program closes with the break code only once nothing of the
// extractor runs, and nothing of the extraction is written, then or later.
// SIGTERM and SIGHUP stop it the same way; a program or host that dies
// without a word (SIGKILL) leaves nothing of the extraction running either.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "CmdLineProgram.h"
#include "StopSignalCases.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/HeldCommand.h"
#include "TestSupport/SignalTaken.h"
#include "TestSupport/Spawn.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;
using BurnCore::Testing::ExpectEndedBy;
using BurnCore::Testing::kStopSignalCases;
using BurnCore::Testing::StopSignalCase;

class PackageStop : public CmdLineProgram {
protected:
    // The draw package, its extractor holding (with a helper beside it)
    // before it writes anything; let go, it would unpack.
    void WriteHeldExtractor(const TestSupport::HeldCommand& held, const std::string& name) {
        WriteExtractor(name, "sleep 300 &\n" + held.HoldLines());
    }
    // The draw package, its extractor running the shell lines first.
    void WriteExtractor(const std::string& name, const std::string& first) {
        WriteDrawPackage();
        const std::string script =
            tool.Write(name + ".sh", "#!/bin/sh\n" + first + "exec '" PKG_STANDIN "' \"$@\"\n");
        fs::permissions(script, fs::perms::owner_all);
        std::string config = tool.Read("config.ini");
        config.replace(config.find(PKG_STANDIN), std::strlen(PKG_STANDIN), script);
        tool.Write("config.ini", config);
    }
    // Nothing of the extraction is there.
    void ExpectNothingExtracted(const std::string& what) const {
        EXPECT_FALSE(fs::exists(tool.Path("imagedata.json"))) << what;
        EXPECT_FALSE(fs::exists(tool.Path("pkg_extract_tmp"))) << what;
        EXPECT_FALSE(fs::exists(tool.Path("out"))) << what;
    }
};

TEST_F(PackageStop, InterruptDuringTheExtractionEndsTheExtractorAndItsGroup) {
    // The extractor holds before it writes anything; let go, it would unpack.
    TestSupport::HeldCommand held(tool, "extractor");
    WriteHeldExtractor(held, "extract");

    const pid_t pid = Start("pkg2img", "run.out");
    const bool started = held.WaitStarted();
    const pid_t group = started ? held.Group() : 0;
    ::kill(pid, SIGINT);
    // Far below the extractor's time limit: only a run that waits it out reaches it.
    const auto exit = TestSupport::WaitExitWithin(pid, std::chrono::seconds(40));
    const std::string out = tool.Read("run.out");
    ASSERT_TRUE(started) << out;
    EXPECT_EQ(exit, 1) << out;
    EXPECT_NE(out.find("PkgPreExtProc stopped by the operator's break"), std::string::npos) << out;
    EXPECT_NE(out.find("command line finished, ret=0x00000099"), std::string::npos) << out;
    EXPECT_EQ(out.find("stopped by SIG"), std::string::npos) << out;
    EXPECT_FALSE(TestSupport::GroupAlive(group)) << "the extractor's group outlived the program";
    if (group > 0 && TestSupport::GroupAlive(group)) ::kill(-group, SIGKILL);

    held.Release(); // a surviving extractor would unpack now
    ExpectNothingExtracted("Ctrl+C");
}

// However the program ends during the extraction, one second after its end
// nothing of the extraction runs, and nothing is ever written: SIGTERM and
// SIGHUP stop it as the break does (the closing line names the signal, the
// exit status is 128 plus its number), SIGKILL leaves the reaper to end the
// extractor's group.
TEST_F(PackageStop, EverySignalThatEndsTheProgramEndsTheExtractor) {
    for (const StopSignalCase& c : kStopSignalCases) {
        TestSupport::HeldCommand held(tool, std::string("extractor-") + c.name);
        WriteHeldExtractor(held, std::string("extract-") + c.name);
        const std::string outName = std::string(c.name) + ".out";
        const pid_t pid = Start("pkg2img", outName.c_str());
        ASSERT_TRUE(held.WaitStarted()) << c.name << "\n" << tool.Read(outName.c_str());
        const pid_t group = held.Group();
        ::kill(pid, c.signal);
        const auto status = TestSupport::WaitStatusWithin(pid, std::chrono::seconds(40));
        const bool gone = TestSupport::WaitGroupGone(group, std::chrono::seconds(1));
        const std::string out = tool.Read(outName.c_str());
        ASSERT_TRUE(status) << c.name << ": the program did not end\n" << out;
        ExpectEndedBy(c, *status, out,
                      {"PkgPreExtProc stopped by ", "command line finished, ret=0x00000099 (download break); stopped by "});
        EXPECT_TRUE(gone) << c.name << ": the extractor's group outlived the program by a second";
        if (!gone) ::kill(-group, SIGKILL);
        held.Release(); // a surviving extractor would unpack now
        ExpectNothingExtracted(c.name);
    }
}

// An extractor that ends well but leaves a helper in the background: the
// helper ends with it, before the step reads what the extractor wrote, and
// never writes what it would.
TEST_F(PackageStop, AHelperLeftInTheBackgroundEndsWithTheExtractor) {
    TestSupport::HeldCommand helper(tool, "helper");
    const std::string late = tool.Path("helper.late");
    tool.Write("helper.sh", helper.HoldLines() + "echo late > '" + late + "'\n");
    // Not on the program's output: a helper left alive must not hold the run open.
    WriteExtractor("extract", "/bin/sh '" + tool.Path("helper.sh") + "' >/dev/null 2>&1 &\n" + helper.AwaitHoldLines());
    const auto r = Run("pkg2img");
    EXPECT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(helper.WaitStarted()) << r.output;
    EXPECT_FALSE(helper.Running()) << "the helper outlived the extractor's step";
    helper.Release(); // a helper still there would write now
    EXPECT_FALSE(fs::exists(late));
    if (helper.Running()) ::kill(helper.Pid(), SIGKILL);
}

// A host with a thread per line dies during the extraction its line thread
// started: the library left the host's signals alone (SIGTERM ends the host
// at once, as it would without the library), and one second after the host
// ended nothing of the extraction runs or is written.
TEST_F(PackageStop, AHostThatDiesDuringTheExtractionLeavesNothingRunning) {
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    for (const int signal : {SIGKILL, SIGTERM}) {
        const std::string name = std::string("host-") + ::sigabbrev_np(signal);
        TestSupport::HeldCommand held(tool, "extractor-" + name);
        WriteHeldExtractor(held, "extract-" + name);
        const int out = ::open(tool.Path(name + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        const pid_t host = TestSupport::Spawn({(bin / "linehost").string(), "--cfgfile", tool.Path("config.ini"),
                                               "--cmd", "pkg2img", "--lines", "1", "--pollers", "1", "--tooldir",
                                               tool.Path(), "--log", tool.Path(name + ".log")},
                                              out);
        ::close(out);
        ASSERT_TRUE(held.WaitStarted()) << name << "\n" << tool.Read((name + ".out").c_str());
        const pid_t group = held.Group();
        ::kill(host, signal);
        const auto status = TestSupport::WaitStatusWithin(host, std::chrono::seconds(40));
        const bool gone = TestSupport::WaitGroupGone(group, std::chrono::seconds(1));
        ASSERT_TRUE(status) << name << ": the host did not end";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << name << " " << *status;
        EXPECT_TRUE(gone) << name << ": the extractor's group outlived the host by a second";
        if (!gone) ::kill(-group, SIGKILL);
        held.Release(); // a surviving extractor would unpack now
        ExpectNothingExtracted(name);
    }
}

// The processor time a process and the children it waited for have used.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name: state is the first, utime the 12th.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 0; i < 11; ++i) rest >> field;
    unsigned long long ticks = 0, total = 0;
    for (int i = 0; i < 4 && rest >> ticks; ++i) total += ticks; // utime, stime, cutime, cstime
    return static_cast<double>(total) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Whether the process has ended, left to be waited for.
bool Ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// A stop while the package's system image (1 GiB, a sparse tail) is being
// copied: the run is held by the test shim (TestSupport/shim) right after
// its first read of the extracted image, the stop lands there, and once its
// handler has taken it the run goes on. The copy ends at its next chunk and
// the run closes as a stop; no target is replaced, no staged copy is left,
// and neither sync record is written.
TEST_F(PackageStop, AStopDuringTheImageCopyEndsItAndReplacesNoTarget) {
    const struct {
        int signal;
        const char* name;
        int exit;
        std::string stoppedBy; // after the break's words in the closing line
    } stops[] = {{SIGINT, "SIGINT", 1, ""}, {SIGTERM, "SIGTERM", 128 + SIGTERM, "; stopped by SIGTERM"}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        WriteDrawPackage();
        tool.Write("fw.pkg", R"({"version": "110", "images": [
            {"type": "BL", "file": "bl.bin", "addr": 8388608, "data": "bootloader bytes"},
            {"type": "AP", "file": "sys.bin", "addr": 8454144, "data": "system bytes", "size": 1073741824},
            {"type": "CP", "file": "cp.bin", "addr": 142606336, "data": "cp bytes"}]})");
        fs::remove_all(File("out"));
        fs::remove(File("imagedata.json"));
        for (const char* target : {"out/bl.bin", "out/sys.bin", "out/cp.bin"}) tool.Write(target, "old");
        const std::string fifo = TestSupport::MakeFifo(File((std::string("hold-") + stop.name).c_str()));
        const std::string out = std::string("copy-") + stop.name + ".out";
        // The sanitizer's runtime is no longer the first library loaded.
        const pid_t pid = TestSupport::SpawnShell(
            Command("pkg2img", "env LD_PRELOAD='" BURN_HOLD_SHIM "' "
                               "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
                               "BURN_HOLD_FIFO='" + fifo + "' BURN_HOLD_AFTER_READ='" +
                                   File("pkg_extract_tmp/sys.bin") + "' ") +
            " >'" + tool.Path(out) + "' 2>&1");
        // The FIFO takes a writer once the run has opened it: the run holds.
        int hold = -1;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while ((hold = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
               std::chrono::steady_clock::now() < bound && !Ended(pid))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(hold, 0) << "the run never held\n" << tool.Read(out.c_str());
        ::kill(pid, stop.signal);
        EXPECT_TRUE(TestSupport::WaitSignalTaken(pid, stop.signal));
        const double cpu = CpuSeconds(pid);
        EXPECT_EQ(::write(hold, "\n", 1), 1);
        ::close(hold);
        int status = 0;
        rusage used{};
        while (::wait4(pid, &status, 0, &used) < 0 && errno == EINTR) {
        }
        const double after = Seconds(used.ru_utime) + Seconds(used.ru_stime) - cpu;
        std::printf("%s during a 1 GiB copy: %.3f s of processor time after the release\n", stop.name, after);

        const std::string said = tool.Read(out.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << said;
        EXPECT_EQ(WEXITSTATUS(status), stop.exit) << said;
        EXPECT_NE(said.find("PkgSyncOneBin broken off by "), std::string::npos) << said;
        EXPECT_NE(LastLine(said).find("command line finished, ret=0x00000099 (download break)" + stop.stoppedBy +
                                      "; the run was broken off: start it again"),
                  std::string::npos)
            << said;
        EXPECT_LT(after, 0.5) << said;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(File("out"))) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"bl.bin", "cp.bin", "sys.bin"}));
        for (const char* target : {"out/bl.bin", "out/sys.bin", "out/cp.bin"}) EXPECT_EQ(tool.Read(target), "old");
        EXPECT_EQ(tool.Read("imagedata.json").find("ExtractSyncRec"), std::string::npos);
        fs::remove(fifo);
    }
}

} // namespace
