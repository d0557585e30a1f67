// The line object on fake ports: its state at creation, the decisions read
// from the parameter record, the reset's status update, the secure download
// context, the detection selector's skips and the agent-only operations'
// checks.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "LineTestKit.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"

using namespace LineTest;
using BurnCore::AgDownloadStatus;
using BurnCore::AgNotDownloadStatus;
using BurnCore::BoardStatusReset;

namespace {

// The members are built in the order they are declared, and each one uses the one before it. The
// clock drives the fake ports, and the line is built from the ports' environment, so reordering
// them would build a member from one not yet made. args describes one line on /dev/ttyFAKE0.
struct OpFixture : ::testing::Test {
    TestSupport::ManualClock clock;
    FakePorts ports{clock};
    TestLine line{ports.Env()};
    SharedDefs::ParaArgs args = OneLineArgs("/dev/ttyFAKE0");
};

TEST_F(OpFixture, NewLineOwnsItsManagersUnderItsName) {
    EXPECT_EQ(line.AgDownloadStatusVar, AgNotDownloadStatus);
    EXPECT_FALSE(line.GetATResetRspStr());
    EXPECT_EQ(line.tLineControl.ModName, kLineName);
    EXPECT_EQ(line.tDLDMgr.ModName, kLineName);
    EXPECT_EQ(line.tLPCMgr.ModName, kLineName);
    EXPECT_EQ(line.tSecDldCtx.ModName, kLineName);
    // A new line's command-id pair starts at 0xFF and 0x00, the same defaults
    // KnowsNothingOfItsBoard checks for.
    EXPECT_EQ(line.GetLPCSecCIDV(), 0xFF);
    EXPECT_EQ(line.GetLPCSecNCIDV(), 0x00);
}

TEST_F(OpFixture, LoaderSyncRecoveryDecision) {
    struct Case {
        std::int64_t norecovery, cli_flag, recover_en;
        int want;
        const char* line;
    };
    // mului_norecovery 1 refuses recovery whatever else is set. With cli_flag other than 1 (0 or
    // 2), recovery is enabled. With cli_flag 1, only lpc_recover_en equal to 1 enables it, so 2
    // counts as off.
    const Case cases[] = {
        {1, 1, 1, 0, "LPCTryRecover not allow for multi download"},
        {0, 0, 0, 1, "LPCTryRecover enable, cli_flag not set"},
        {0, 2, 0, 1, "LPCTryRecover enable, cli_flag not set"},
        {0, 1, 0, 0, "LPCTryRecover not allow"},
        {0, 1, 2, 0, "LPCTryRecover not allow"},
        {0, 1, 1, 1, "LPCTryRecover configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case gets its own capture, so its log check cannot match a line from an earlier
        // case.
        TestSupport::LogCapture logs;
        args.mului_norecovery = c.norecovery;
        args.cli_flag = c.cli_flag;
        args.lpc_recover_en = c.recover_en;
        EXPECT_EQ(line.GetLPCTryRecover(args), c.want);
        EXPECT_TRUE(logs.Contains(c.line));
    }
    args.skipconnect = 2;
    // A skipconnect of 2 reads back as 1.
    EXPECT_EQ(line.GetCliSkipConnect(args), 1);
}

// Only bit 0 of trc_ser_int turns on the SerOpen and SerClose trace. Masks 1 and 3 log it, while 0
// and 2 do not, even though 2 is nonzero.
TEST_F(OpFixture, SerialTraceFollowsBitZero) {
    for (const std::int64_t mask : {0, 1, 2, 3}) {
        TestSupport::LogCapture logs;
        args.trc_ser_int = mask;
        line.LogSerOpen(args, "msg");
        line.LogSerClose(args, "msg");
        EXPECT_EQ(logs.Contains("FlhOP,SerOpen->msg"), (mask & 1) == 1) << mask;
        EXPECT_EQ(logs.Contains("FlhOP,SerClose->msg"), (mask & 1) == 1) << mask;
    }
}

TEST_F(OpFixture, ForcedResetClearsAgentAndSyncEvenWhenItFails) {
    // PrepLineSer sets up args.ser, which the reset below needs.
    ASSERT_TRUE(line.PrepLineSer(args));
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        line.SetAgDownloadStatus(AgDownloadStatus);
        line.tLPCMgr.SetSyncStat(1);
        // Opening the port beforehand makes the reset's own open fail with ComOpenFailErr. Even
        // then, the forced reset (last argument 1) clears the agent status and the loader sync.
        if (fail) args.ser->Open(); // a second open is refused
        const int ret = line.FlashOpResetBoard(args, *args.ser, 1);
        EXPECT_EQ(ret, fail ? SharedDefs::ComOpenFailErr : 0);
        EXPECT_EQ(line.AgDownloadStatusVar, AgNotDownloadStatus);
        EXPECT_EQ(line.tLPCMgr.GetSyncStat(), 0);
    }
}

TEST_F(OpFixture, ConfiguredResetOfAResetBoardKeepsAgentAndSync) {
    ASSERT_TRUE(line.PrepLineSer(args));
    line.tLineControl.BoardStatusVar = BoardStatusReset;
    line.SetAgDownloadStatus(AgDownloadStatus);
    line.tLPCMgr.SetSyncStat(1);
    // Last argument 0 on a board already marked reset returns 0, keeps the agent and the sync, and
    // the latest port records no events, so the port was never touched.
    EXPECT_EQ(line.FlashOpResetBoard(args, *args.ser, 0), 0);
    EXPECT_EQ(line.AgDownloadStatusVar, AgDownloadStatus);
    EXPECT_EQ(line.tLPCMgr.GetSyncStat(), 1);
    EXPECT_TRUE(ports.made.back()->Events().empty());
}

// What a line knows of its board after a connect and an AT or assist
// command: agent running, board reset, loader synced, negotiated.
void KnowTheBoard(TestLine& line) {
    line.SetAgDownloadStatus(AgDownloadStatus);
    line.tLineControl.BoardStatusVar = BoardStatusReset;
    line.tLPCMgr.SetSyncStat(1);
    auto& sec = line.tSecDldCtx;
    // These settings are the negotiated state, the opposite of the defaults KnowsNothingOfItsBoard
    // expects: pending 1, last success 0, secure mode 0 and an unknown peer.
    sec.SecDldCtxNegoPend = 0;
    sec.SetSecDldLastNegoSuc();
    sec.SetLastNegoRspSecMd(1);
    sec.LPCSecCIDV = 0x12;
    sec.LPCSecNCIDV = BurnCore::SecDldLpcCIDHighByte;
    sec.SetConnPeerInstType(SharedDefs::ConnPeerInstBrom);
    line.SetATResetRspStr(SharedDefs::Bytes{'O', 'K'});
    line.AssSndPortCmdRspStr = SharedDefs::Bytes{'O', 'K'};
    line.BootDetSynced = true;
}

::testing::AssertionResult KnowsNothingOfItsBoard(TestLine& line) {
    // Fails on the first item that still differs from its fresh-line default and names that item,
    // so the message points at a single kept item.
    const auto& sec = line.tSecDldCtx;
    const std::pair<const char*, bool> known[] = {
        {"agent", line.AgDownloadStatusVar != AgNotDownloadStatus},
        {"reset", line.tLineControl.BoardStatusVar != BurnCore::BoardStatusNotReset},
        {"loader sync", line.tLPCMgr.GetSyncStat() != 0},
        {"negotiation", sec.ChkDldCtxNegoPend() != 1 || sec.ChkSecDldLastNegoSuc() != 0 ||
                            sec.ChkLastNegoRspSecMd() != 0 || sec.ConnPeerInstType != SharedDefs::ConnPeerInstUnknown},
        {"command-id pair", line.GetLPCSecCIDV() != 0xFF || line.GetLPCSecNCIDV() != 0},
        {"AT answer", line.GetATResetRspStr().has_value()},
        {"assist answer", line.AssSndPortCmdRspStr.has_value()},
        {"boot ROM sync", line.BootDetSynced},
    };
    for (const auto& [what, kept] : known)
        if (kept) return ::testing::AssertionFailure() << what << " kept";
    return ::testing::AssertionSuccess();
}

TEST_F(OpFixture, ALineKeepsWhatItKnowsOfItsBoardOnlyWhileItStaysOnItsPorts) {
    line.TakeBoardOf(args);
    KnowTheBoard(line);
    line.TakeBoardOf(args);
    EXPECT_EQ(line.AgDownloadStatusVar, AgDownloadStatus) << "same ports, same board";
    EXPECT_EQ(line.tLPCMgr.GetSyncStat(), 1);

    struct Case {
        const char* name;
        std::function<void(SharedDefs::ParaArgs&)> change;
    };
    // Each change is a different way the ports can stop being the same. In every case the line
    // first claims and learns the board on /dev/ttyFAKE0, then the command is changed, and the
    // second claim must forget everything. The reload case keeps the ports unchanged, so only
    // MarkBoardMoved causes the forgetting.
    const Case cases[] = {
        {"main port", [](SharedDefs::ParaArgs& a) { a = OneLineArgs("/dev/ttyFAKE1"); }},
        {"assist port", [](SharedDefs::ParaArgs& a) { a.lineconfig->tLineList[0]->snd_ass_port = "/dev/ttyFAKE9"; }},
        {"no port any more", [](SharedDefs::ParaArgs& a) { a.lineconfig->tLineList.clear(); }},
        {"moved by a reload onto the same ports", [this](SharedDefs::ParaArgs&) { line.MarkBoardMoved(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto command = OneLineArgs("/dev/ttyFAKE0");
        line.TakeBoardOf(command);
        KnowTheBoard(line);
        c.change(command);
        line.TakeBoardOf(command);
        EXPECT_TRUE(KnowsNothingOfItsBoard(line));
    }
}

TEST_F(OpFixture, ACommandOnACopyFromBeforeAMoveLeavesTheNextOneToStartAfreshToo) {
    const auto onA = OneLineArgs("/dev/ttyFAKE0"), onB = OneLineArgs("/dev/ttyFAKE1");
    line.TakeBoardOf(onA);
    KnowTheBoard(line);
    // The reload to B lands between a command's copy (still A) and its claim.
    line.MarkBoardMoved();
    line.TakeBoardOf(onA);
    EXPECT_TRUE(KnowsNothingOfItsBoard(line));
    KnowTheBoard(line); // that command connected the board on A
    line.TakeBoardOf(onB);
    EXPECT_TRUE(KnowsNothingOfItsBoard(line));
}

TEST_F(OpFixture, SecureContextOffLeavesThePairAndTakesTheForceTest) {
    // bl1_sec_dld_support 2 counts as off, just like 0. The load still succeeds, and the
    // force-creation test flag is taken anyway, while the command-id pair stays at 0xFF.
    for (const std::int64_t support : {0, 2}) {
        args.bl1_sec_dld_support = support;
        args.sec_nego_force_creat_test = 1;
        EXPECT_EQ(line.tSecDldCtx.LoadSecDldCfg(args), 0);
        EXPECT_EQ(line.ChkSecDldCfgSup(), 0);
        EXPECT_EQ(line.tSecDldCtx.ChkSecNegoForceCrTest(), 1);
        EXPECT_EQ(line.GetLPCSecCIDV(), 0xFF);
    }
}

TEST_F(OpFixture, SecureContextDerivesThePairFromTheAgentSignature) {
    TestSupport::TempDir dir;
    // A 1024-byte agent file with secure support 1 gives a pending negotiation and the pair 0x00 /
    // SecDldLpcCIDHighByte, and it sets bodypath to the agent file.
    args.ag_biname = dir.Write("agent.bin", std::string(1024, '\x5a'));
    args.bl1_sec_dld_support = 1;
    ASSERT_EQ(line.tSecDldCtx.LoadSecDldCfg(args), 0);
    // A header built from the body carries 64 zero signature bytes.
    EXPECT_EQ(line.tSecDldCtx.GetSignBytes(), SharedDefs::Bytes(64, 0));
    EXPECT_EQ(line.ChkSecDldCfgSup(), 1);
    EXPECT_EQ(line.tSecDldCtx.ChkDldCtxNegoPend(), 1);
    EXPECT_EQ(line.GetLPCSecCIDV(), 0x00);
    EXPECT_EQ(line.GetLPCSecNCIDV(), BurnCore::SecDldLpcCIDHighByte);
    EXPECT_EQ(args.bodypath, args.ag_biname);

    // A failed load keeps what the last good one left.
    args.ag_biname = dir.Path("missing.bin");
    // A missing file returns FileNotExistErr, and secure support still reads 1.
    EXPECT_EQ(line.tSecDldCtx.LoadSecDldCfg(args), SharedDefs::FileNotExistErr);
    EXPECT_EQ(line.ChkSecDldCfgSup(), 1);
}

TEST_F(OpFixture, SecureWordIsTheSignaturesCrc8UnderTheFixedByte) {
    line.tSecDldCtx.MapSecLpcCIdAlgo({0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39});
    // The high byte 0xA5 is fixed, and the low byte is the checksum. For the bytes "123456789" the
    // checksum is 0xA1, which gives 0xA5A1.
    EXPECT_EQ(line.tSecDldCtx.GetMapSecLpcCId(), 0xA5A1); // CRC-8/MAXIM of "123456789" is 0xA1
}

TEST_F(OpFixture, DetectionSelectorSkipsWithoutTouchingTheMailbox) {
    struct Case {
        std::int64_t skip, detect;
        int agent;
    };
    // Three ways the selector returns 0 without touching the mailbox: connect skipped; detection
    // asked for while the agent is already downloaded; and detection off. In each case the mark 7
    // set before the call must survive.
    const Case cases[] = {{1, 1, AgNotDownloadStatus}, {0, 1, AgDownloadStatus}, {0, 0, AgNotDownloadStatus}};
    for (const auto& c : cases) {
        line.tBootDetMgr.BootDetClearStat();
        line.tBootDetMgr.BootDetMarkStat(7);
        args.skipconnect = c.skip;
        args.detect = c.detect;
        line.AgDownloadStatusVar = c.agent;
        EXPECT_EQ(line.BootSyncDetSelProc(args), 0);
        EXPECT_EQ(line.tBootDetMgr.BootDetGetStat(), 7);
    }
}

TEST_F(OpFixture, NoDetectionAttemptEmptiesTheMailboxAndLeavesTheBootRomUnsynced) {
    line.tBootDetMgr.BootDetMarkStat(7);
    args.detect = 1;
    // Detection is asked for with zero attempts, so the selector does not try at all, and it still
    // clears the mailbox mark.
    args.detcnt = 0;
    line.detect = 1;
    EXPECT_EQ(line.BootSyncDetSelProc(args), 0);
    EXPECT_FALSE(line.tBootDetMgr.BootDetGetStat());
    // The agent download then opens with the preamble sync.
    line.tDLDMgr.UpdateBootVagEstPara();
    EXPECT_EQ(line.tDLDMgr.GetBootVagEstPara(), 0);
}

TEST_F(OpFixture, AgentOnlyOperationsRefuseAnUnconfiguredLine) {
    args.LineId = 1;
    TestSupport::LogCapture logs;
    EXPECT_EQ(line.TryConnect(args), SharedDefs::LineNoNumError);
    EXPECT_EQ(line.BurnAg(args), SharedDefs::LineNoNumError);
    EXPECT_EQ(line.IdleSyncDetect(args), SharedDefs::LineNoNumError);
    EXPECT_EQ(line.DoRst2DldBootProc(args), SharedDefs::LineNoNumError);
    // All four operations log the no-port line, but only TryConnect and BurnAg use the "Burn
    // Failed" form. The other two log their own names. The loop after these checks shows that no
    // port the fakes made saw any event.
    EXPECT_EQ(logs.Count("line 1 has no port: line_1_com is not configured"), 4);
    EXPECT_EQ(logs.Count("Burn Failed(0x2002)"), 2);
    EXPECT_TRUE(logs.Contains("IdleSyncDetect Failed(0x2002)"));
    EXPECT_TRUE(logs.Contains("DoRst2DldBootProc Failed(0x2002)"));
    for (const auto* port : ports.made) EXPECT_TRUE(port->Events().empty());
}

TEST_F(OpFixture, ResetToDownloadBootGuards) {
    args.lineconfig->tLineList[0]->snd_ass_port = "/dev/ttyASS";
    args.skipconnect = 1;
    // With the connect skipped, the call returns 0 but still sets up the assist port from the
    // line's snd_ass_port.
    EXPECT_EQ(line.DoRst2DldBootProc(args), 0);
    EXPECT_EQ(args.snd_ass_ser->GetPortName(), "/dev/ttyASS");
    args.skipconnect = 0;
    TestSupport::LogCapture logs;
    // Both detect values fail with AssSndComCmdFailErr, logged as 0x1014. Only detect 2 also logs
    // that the procedure is not supported for it.
    for (const std::int64_t detect : {1, 2}) {
        args.detect = detect;
        EXPECT_EQ(line.DoRst2DldBootProc(args), SharedDefs::AssSndComCmdFailErr);
    }
    EXPECT_TRUE(logs.Contains("Rst2DldBootProc not support for detect 2"));
    EXPECT_TRUE(logs.Contains("DoRst2DldBootProc Failed(0x1014)"));
}

TEST_F(OpFixture, QueryCopiesTheAgentStatus) {
    SharedDefs::QueryAgDldClass q;
    // The validity flag copied into q follows the line's agent status: 0 before the download
    // status is set, 1 after.
    EXPECT_EQ(line.DoQueryAgDld(args, q), 0);
    EXPECT_EQ(q.GetAgDldValid(), 0);
    line.SetAgDownloadStatus(AgDownloadStatus);
    EXPECT_EQ(line.DoQueryAgDld(args, q), 0);
    EXPECT_EQ(q.GetAgDldValid(), 1);
}

TEST_F(OpFixture, AtResetAnswerIsReadWholeFromOtherThreads) {
    const SharedDefs::Bytes a(64, 'a'), b(128, 'b');
    // The writer cycles between no answer, 64 'a' bytes and 128 'b' bytes. The reader must only
    // ever see no answer or one of the two whole values, never a mix of the two.
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) line.SetATResetRspStr(i % 3 == 0 ? std::nullopt : std::optional(i % 3 == 1 ? a : b));
    });
    for (int i = 0; i < 2000; ++i) {
        const auto seen = line.GetATResetRspStr();
        if (seen) {
            EXPECT_TRUE(*seen == a || *seen == b);
        }
    }
    writer.join();
}

} // namespace
