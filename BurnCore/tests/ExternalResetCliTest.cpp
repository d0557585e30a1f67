// The external reset command through the command line, on the simulated
// board: a run takes its port before it resets anything, so a second run on
// a port that a first one is burning, or a misspelt port, is refused naming
// the port and the command never runs; and the operator's break ends a
// running command, with its process group, at once, as does any signal that
// ends the program.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "CmdLineProgram.h"
#include "StopSignalCases.h"
#include "TestSupport/HeldCommand.h"
#include "TestSupport/OpenWatch.h"
#include "TestSupport/PtyPair.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/Spawn.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;
using BurnCore::Testing::ExpectEndedBy;
using BurnCore::Testing::kStopSignalCases;
using BurnCore::Testing::StopSignalCase;

class ExternalResetCli : public CmdLineProgram {
protected:
    // One line on port, reset by `command`; control: more keys of [control].
    void Configure(const std::string& port, const std::string& command, const std::string& control = "") {
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + port +
                                     "\n[bootloader]\nblloadskip = 1\n"
                                     "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                     "[control]\nexternreset = " + command + "\n" + control +
                                     "[storage_cfg]\nopt_storage_list = ap_flash\n");
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// The program's exit status once it has ended; -1 when it did not end within
// `wait` (a bound only a program that hangs reaches) or a signal ended it.
int ExitWithin(pid_t pid, std::chrono::seconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int st = 0;
    while (::waitpid(pid, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(ExternalResetCli, ASecondRunOnABurningPortIsRefusedBeforeItsReset) {
    TestSupport::SimBoardProcess board({"--fault", "hold:agent.data:1"});
    const std::string resets = File("resets.log");
    Configure(board.Port(), std::string("/bin/sh ") + BURN_EXTERNRESET_PATH + " --log " + resets);
    const pid_t first = Start("burn", "first.out");
    ASSERT_TRUE(board.WaitFor("held")) << tool.Read("first.out");
    const std::string resetsBefore = tool.Read("resets.log");
    const auto cyclesBefore = board.Events("power-cycle").size();
    const auto opensBefore = board.Events("port-open").size();

    const auto second = Run("burn");
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_TRUE(Has(second.output, "could not open port " + board.Port() + ": port is busy")) << second.output;
    EXPECT_TRUE(Has(second.output, "ret=0x1010")) << second.output;
    EXPECT_EQ(tool.Read("resets.log"), resetsBefore) << "the second run ran its reset command";
    EXPECT_EQ(board.Events("power-cycle").size(), cyclesBefore);
    EXPECT_EQ(board.Events("port-open").size(), opensBefore) << "the second run opened the held port";

    board.Release();
    EXPECT_EQ(TestSupport::WaitExit(first), 0) << tool.Read("first.out");
    EXPECT_TRUE(Has(tool.Read("first.out"), "Burn OK!")) << tool.Read("first.out");
    board.Stop();
    EXPECT_TRUE(SystemBurned(board));
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

// A connect that resets nothing opens the port only to connect: a trial
// open, whose DTR and RTS pulse a board wired to them takes as a reset, would
// belong to a reset that will run.
TEST_F(ExternalResetCli, AConnectWithoutAResetOpensThePortOnlyToConnect) {
    const std::string command = std::string("/bin/sh ") + BURN_EXTERNRESET_PATH;
    struct Case {
        const char* what;
        std::string externreset;
        const char* reset;
    };
    const Case cases[] = {
        {"straight download, pins", "", "2"},
        {"straight download, external command", command, "2"},
        {"reset by hand (dummy)", "dummy", "0"},
    };
    for (const auto& c : cases) {
        TestSupport::SimBoardProcess board;
        Configure(board.Port(), c.externreset, std::string("reset = ") + c.reset + "\n");
        const TestSupport::OpenWatch watch(board.Port());
        const auto r = Run("burn");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.output;
        EXPECT_TRUE(Has(r.output, "Burn OK!")) << c.what << "\n" << r.output;
        // The connection's one open, held to the end of the run: the agent
        // rate and the reconnects go through it.
        EXPECT_EQ(watch.Opens(), 1) << c.what;
        EXPECT_TRUE(board.Events("power-cycle").empty()) << c.what;
        board.Stop();
        EXPECT_TRUE(board.Violations().empty()) << c.what << ": " << board.Violations().front().dump();
    }
}

TEST_F(ExternalResetCli, AMisspeltPortIsRefusedAndTheCommandNeverRuns) {
    const std::string ran = File("reset-ran");
    tool.Write("reset.sh", ": > '" + ran + "'\n");
    const std::string misspelt = File("ttyUSB_O");
    Configure(misspelt, "/bin/sh " + File("reset.sh"));
    const auto r = Run("burn");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Has(r.output, "could not open port " + misspelt + ": ")) << r.output;
    EXPECT_TRUE(Has(r.output, "burn failed: line 0, port " + misspelt)) << r.output;
    EXPECT_TRUE(Has(r.output, "ret=0x1010")) << r.output;
    EXPECT_FALSE(fs::exists(ran)) << "the reset command ran for a port that is not there";
}

// A reset command that answers 0 but leaves a helper in the background:
// the helper ends with it, before the step reports and the burn goes on, and
// never writes what it would.
TEST_F(ExternalResetCli, AHelperLeftInTheBackgroundEndsWithTheCommand) {
    TestSupport::SimBoardProcess board({"--fault", "hold:any:1"});
    TestSupport::HeldCommand helper(tool, "helper");
    const std::string late = File("helper.late");
    tool.Write("helper.sh", helper.HoldLines() + "echo late > '" + late + "'\n");
    tool.Write("reset.sh", "/bin/sh '" + File("helper.sh") + "' &\n" + helper.AwaitHoldLines() +
                               "exec /bin/sh " BURN_EXTERNRESET_PATH " \"$@\"\n");
    Configure(board.Port(), "/bin/sh " + File("reset.sh"));
    const pid_t pid = Start("burn", "run.out");
    // The burn waits on the board's first answer after the reset: the reset
    // step has reported.
    ASSERT_TRUE(board.WaitFor("held")) << tool.Read("run.out");
    ASSERT_TRUE(helper.WaitStarted()) << tool.Read("run.out");
    EXPECT_TRUE(Has(tool.Read("run.out"), "ResetBoardExtern finish")) << tool.Read("run.out");
    EXPECT_FALSE(helper.Running()) << "the helper outlived its reset command's step";

    board.Release();
    EXPECT_EQ(TestSupport::WaitExit(pid), 0) << tool.Read("run.out");
    EXPECT_TRUE(Has(tool.Read("run.out"), "Burn OK!")) << tool.Read("run.out");
    helper.Release(); // a helper still there would write now
    EXPECT_FALSE(fs::exists(late));
    if (helper.Running()) ::kill(helper.Pid(), SIGKILL);
}

TEST_F(ExternalResetCli, ABreakEndsAHeldResetCommandAndItsGroupAtOnce) {
    TestSupport::PtyPair port;
    TestSupport::HeldCommand held(tool, "reset");
    // A helper in the background belongs to the command's group too.
    tool.Write("reset.sh", "sleep 300 &\n" + held.HoldLines());
    Configure(port.SlavePath(), "/bin/sh " + File("reset.sh"));
    const pid_t pid = Start("burn", "run.out");
    ASSERT_TRUE(held.WaitStarted()) << tool.Read("run.out");
    const pid_t group = held.Group();
    ASSERT_GT(group, 0);

    ::kill(pid, SIGINT);
    // Far below the command's 60 s limit: only a run that waits it out reaches it.
    EXPECT_EQ(ExitWithin(pid, std::chrono::seconds(40)), 1) << tool.Read("run.out");
    const std::string out = tool.Read("run.out");
    EXPECT_TRUE(Has(out, "ResetBoardExtern stopped by the operator's break")) << out;
    EXPECT_TRUE(Has(out, "ret=0x00000099")) << out;
    EXPECT_TRUE(TestSupport::WaitGroupGone(group, std::chrono::seconds(20))) << "the command's group outlived the break";
    ::kill(-group, SIGKILL);
}

// However the program ends while the reset command runs, one second after
// its end nothing of the command runs and the command never writes what it
// would: SIGTERM and SIGHUP stop the burn as the break does (the closing
// line names the signal, the exit status is 128 plus its number), SIGKILL
// leaves the reaper to end the command's group.
TEST_F(ExternalResetCli, EverySignalThatEndsTheProgramEndsTheResetCommand) {
    for (const StopSignalCase& c : kStopSignalCases) {
        TestSupport::PtyPair port;
        const std::string name = std::string("reset-") + c.name;
        TestSupport::HeldCommand held(tool, name);
        const std::string late = File((name + ".late").c_str());
        tool.Write(name + ".sh", "sleep 300 &\n" + held.HoldLines() + "echo reset > '" + late + "'\n");
        Configure(port.SlavePath(), "/bin/sh " + File((name + ".sh").c_str()));
        const std::string outName = name + ".out";
        const pid_t pid = Start("burn", outName.c_str());
        ASSERT_TRUE(held.WaitStarted()) << c.name << "\n" << tool.Read(outName);
        const pid_t group = held.Group();
        ASSERT_GT(group, 0);

        ::kill(pid, c.signal);
        const auto status = TestSupport::WaitStatusWithin(pid, std::chrono::seconds(40));
        const bool gone = TestSupport::WaitGroupGone(group, std::chrono::seconds(1));
        const std::string out = tool.Read(outName);
        ASSERT_TRUE(status) << c.name << ": the program did not end\n" << out;
        ExpectEndedBy(c, *status, out,
                      {"ResetBoardExtern stopped by ", "ret=0x99 (download break); stopped by "});
        EXPECT_TRUE(gone) << c.name << ": the command's group outlived the program by a second";
        if (!gone) ::kill(-group, SIGKILL);
        held.Release(); // a surviving command would write now
        EXPECT_FALSE(fs::exists(late)) << c.name;
    }
}

} // namespace
