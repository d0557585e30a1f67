// The exchange loop: how many sends, which result, how long it waited.
#include "LoaderCalls/LPCInfo.h"
#include "LoaderCalls/LPCRsp.h"
#include "LoaderCalls/SecSwitchCells.h"
#include "MgrFixture.h"
#include "SharedDefs/ErrorCodes.h"

namespace LoaderCalls::Testing {
namespace {

using namespace SharedDefs;

enum class R { None, Partial, BadCrc, Ack, NackCrc, NackStor, NackForbid, Burn2 };

struct Scenario {
    const char* name;
    std::uint8_t cmd;
    std::vector<R> replies; // one per send
    int result;
    double waited;          // seconds on the clock, read time-out 1 s
    std::uint32_t nack = 0;
};

class MsgProcessTest : public MgrTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(MsgProcessTest, SendsWaitsAndAnswers) {
    const Scenario& s = GetParam();
    const Bytes frame = Frame(s.cmd, {});
    for (R r : s.replies) {
        port->ExpectWrite(frame);
        Bytes crcBad = Ack(s.cmd);
        crcBad.back() ^= 0xFF;
        switch (r) {
        case R::None: break;
        case R::Partial: port->Reply({s.cmd, 0, 0x4C}); break;
        case R::BadCrc: port->Reply(crcBad); break;
        case R::Ack: port->Reply(Ack(s.cmd)); break;
        case R::NackCrc: port->Reply(Nack(s.cmd, CrcCheckError)); break;
        case R::NackStor: port->Reply(Nack(s.cmd, StorRDIDError)); break;
        case R::NackForbid: port->Reply(Nack(s.cmd, SECDldCtxEraseForbidError)); break;
        case R::Burn2: port->Reply(Ack(s.cmd, {2, 0, 0, 0})); break;
        }
    }
    LPCCmd cmd(mgr);
    LPCRsp rsp(mgr);
    LPCInfo info(mgr);
    cmd.Reset();
    cmd.SetCommand(s.cmd);
    cmd.Data = Bytes{};
    info.CurCmdSequence = 0;
    EXPECT_EQ(mgr.MsgProcess(*port, cmd, rsp, info), s.result);
    // Now() reads the test's clock, so a resend's pauses and time-outs show up exactly in the
    // elapsed seconds rather than in real time.
    EXPECT_NEAR(Now(), s.waited, 1e-9);
    EXPECT_EQ(info.CurCmdSequence, 1);
    EXPECT_EQ(rsp.NackErrorCode, s.nack);
    // The burn-status reply carries {2, 0, 0, 0}, and a successful exchange must leave its first
    // byte in DldStatus.
    if (s.cmd == LpcGetBurnStatus && s.result == 0) {
        EXPECT_EQ(info.DldStatus, 2u);
    }
}

const R N = R::None, P = R::Partial, B = R::BadCrc;

// The timings show that a partial reply costs the same 2 s as no reply, while a bad CRC or a CRC
// nack costs 0.1 s. So five damaged replies take 2 * 2 + 3 * 0.1 = 4.3 s and end in MsgMaxCntErr.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, MsgProcessTest,
    ::testing::Values(
        // Three sends, each a 1 s read time-out and a 1 s pause, then 1.2 s.
        Scenario{"NoReply", LpcSysReset, {N, N, N}, UartReadWriteTimeOutErr, 3 * 2 + 1.2},
        Scenario{"FiveDamaged", LpcGetBurnStatus, {P, B, P, B, B}, MsgMaxCntErr, 2 * 2 + 3 * 0.1},
        Scenario{"TwoSilentThreeDamaged", LpcGetBurnStatus, {N, B, N, B, B}, MsgMaxCntErr, 2 * 2 + 3 * 0.1},
        Scenario{"CrcNackThenAck", LpcGetBurnStatus, {R::NackCrc, R::Burn2}, 0, 0.1, 0},
        Scenario{"StorageIdNack", LpcGetBurnStatus, {R::NackStor}, StorRDIDError, 0, 0x3E},
        Scenario{"ForbidNackPassedOn", LpcGetBurnStatus, {R::NackForbid}, 1, 0, 0xDE},
        Scenario{"BlockReadResendWaitsLonger", LpcFlhBlkRead, {R::NackCrc, R::NackForbid}, 1, 1.1, 0xDE},
        Scenario{"BurnStatusKept", LpcGetBurnStatus, {R::Burn2}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A resend after a CommandIDError nack reuses sequence 255, and the counter then wraps from 255 to
// 0.
TEST_F(MgrTest, ResendsCarryTheFirstSequenceAndItWraps) {
    LPCCmd cmd(mgr);
    LPCRsp rsp(mgr);
    LPCInfo info(mgr);
    cmd.Reset();
    cmd.SetCommand(LpcSysReset);
    info.CurCmdSequence = 255;
    port->ExpectWrite(Frame(LpcSysReset, {}, 255));
    port->Reply(Nack(LpcSysReset, CommandIDError, 255));
    port->ExpectWrite(Frame(LpcSysReset, {}, 255));
    port->Reply(ReplyFrame(LpcSysReset, 255, 0x4C, 0xB3, 0, Bytes(kResetRspAck.begin(), kResetRspAck.end())));
    cmd.Data = Bytes{};
    EXPECT_EQ(mgr.MsgProcess(*port, cmd, rsp, info), 0);
    EXPECT_EQ(info.CurCmdSequence, 0);
}

// cfgSup marks the line as secure, and without a negotiated id the reset is refused before any
// write: the clock stays at 0.
TEST_F(MgrTest, UnnegotiatedSecureLineSendsNothing) {
    line.cfgSup = 1;
    TestSupport::LogCapture logs;
    EXPECT_EQ(mgr.LPCSysReset(args), LPCmdRealCIDNotSetErr);
    EXPECT_TRUE(logs.Contains("real cid not setted yet"));
    EXPECT_EQ(Now(), 0);
}

// A repeated SetSyncStat with the same value logs once, but ResetSyncStat logs every time.
TEST_F(MgrTest, SyncStateLogsChangesOnly) {
    TestSupport::LogCapture logs;
    mgr.SetSyncStat(1);
    mgr.SetSyncStat(1);
    mgr.ResetSyncStat();
    mgr.ResetSyncStat();
    EXPECT_EQ(logs.Count("LPCSetSyncStat(1)"), 1);
    EXPECT_EQ(logs.Count("ResetSyncStat"), 2);
}

} // namespace
} // namespace LoaderCalls::Testing
