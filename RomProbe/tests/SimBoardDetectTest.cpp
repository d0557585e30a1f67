// Detection end to end: the real serial port on a pseudo-terminal, against
// the simulated board's boot ROM.
#include <memory>

#include "ProbeFixture.h"
#include "RomProbe/RomProbeMgr.h"
#include "RunTool.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/SimBoardProcess.h"

namespace RomProbeTest {
namespace {

using namespace SharedDefs;
using TestSupport::SimBoardProcess;

// A line on the board's port: its mailbox and port wait on one clock.
struct BoardLine {
    BoardLine(const SimBoardProcess& board, Clock& clock) : mgr(clock) {
        args.ser = MakeSerialPort(board.Port(), 115200, Seconds(1), clock);
        args.ser->Open();
        args.ser->FlushInput(); // what the board said before the line opened
    }
    ~BoardLine() { args.ser->Close(); }
    RomProbe::RomProbeMgr mgr;
    ParaArgs args;
};

class BoardDetect : public ::testing::Test {
protected:
    TestSupport::LogCapture logs;
    TestSupport::ManualClock manual;
};

TEST_F(BoardDetect, PassiveByBanner) {
    // The probe is lost while the board boots; its banner follows.
    SimBoardProcess board({"--detect", "--boot-ms", "1500"});
    BoardLine line(board, manual);
    line.args.detect = 1;
    line.args.timeout = 2;
    EXPECT_EQ(line.mgr.BootDetMgrMain(line.args), 0);
    EXPECT_TRUE(logs.Contains("BootPassivePeriodDetect tips head success"));
    EXPECT_EQ(board.Await("lost").size(), 1u);
    const auto probes = board.Await("probe");
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]["test"], 0xC2); // the sync probe
    EXPECT_TRUE(board.Violations().empty());
}

TEST_F(BoardDetect, PassiveByProbeAnswer) {
    SimBoardProcess board({"--detect"});
    ASSERT_TRUE(board.WaitFor("banner"));
    BoardLine line(board, manual);
    line.args.detect = 1;
    EXPECT_EQ(line.mgr.BootDetMgrMain(line.args), 0);
    EXPECT_TRUE(logs.Contains("BootPassivePeriodDetect rsp success"));
    EXPECT_EQ(board.Await("probe").size(), 1u);
    EXPECT_TRUE(board.Violations().empty());
}

TEST_F(BoardDetect, PreemptWithLateAnswers) {
    // Real time, but the order is the board's: it answers each probe only once
    // two later ones have arrived, so the host has always moved on. A late
    // answer is taken, and the preamble that follows only an answer to the
    // latest probe is not sent.
    SimBoardProcess board({"--detect", "--fault", "after:probe:*:2"});
    ASSERT_TRUE(board.WaitFor("banner"));
    BoardLine line(board, SystemClock());
    line.args.detect = 2;
    EXPECT_EQ(line.mgr.BootDetMgrMain(line.args), 0);
    EXPECT_GE(line.mgr.tRomProbe.syncschcnt, 3);
    EXPECT_TRUE(logs.Contains("BootPreemptDet success"));
    EXPECT_FALSE(logs.Contains("PreemmptSyncDetPostProc post proc"));
    EXPECT_TRUE(logs.Contains("BootDetVagueEstProc Received Rsp(0)"));
    EXPECT_TRUE(board.Violations().empty());
}

TEST_F(BoardDetect, PreemptTestModeDiscards) {
    SimBoardProcess board({"--detect"});
    ASSERT_TRUE(board.WaitFor("banner"));
    BoardLine line(board, manual);
    line.args.detect = 2;
    line.args.premptest = 2;
    EXPECT_EQ(line.mgr.BootDetMgrMain(line.args), 0);
    EXPECT_TRUE(logs.Contains("test mode discard 2 pkt"));
    EXPECT_GE(board.Await("probe", 3).size(), 3u);
}

TEST_F(BoardDetect, FiveGlobalResetMarkersBreakTheDownload) {
    SimBoardProcess board({"--detect", "--fault", "reset:probe:*"});
    ASSERT_TRUE(board.WaitFor("banner"));
    BoardLine line(board, manual);
    line.args.detect = 2;
    EXPECT_EQ(line.mgr.BootDetMgrMain(line.args), DownloadBreakError);
    EXPECT_EQ(line.mgr.tRomProbe.globalresetcnt, 5);
}

TEST_F(BoardDetect, EstablishmentFailsAfterItsAttemptsOnAnIdleBootRom) {
    // Never probed, the boot ROM only echoes the preamble: idle every time.
    SimBoardProcess board({"--detect"});
    ASSERT_TRUE(board.WaitFor("banner"));
    BoardLine line(board, manual);
    EXPECT_EQ(line.mgr.tRomProbe.BootDetVagueEstProc(line.args, *line.args.ser), PreambleNoRspErr);
    EXPECT_NEAR(manual.Now().count(), 1.2 + 11 * (0.5 + 1.2), 0.05);
    EXPECT_EQ(logs.Count("BootDetVagueEstProc, BR is idle, recv str(4):00d3022b "), 11);
    EXPECT_EQ(line.args.ser->GetTimeout(), Seconds(1));
}

TEST(BoardTool, DetectsTheSimulatedBoard) {
    SimBoardProcess board({"--detect"});
    ASSERT_TRUE(board.WaitFor("banner"));
    const ToolRun run = RunTool("-p " + board.Port() + " -r ''");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("boot ROM found"), std::string::npos) << run.out;
}

} // namespace
} // namespace RomProbeTest
