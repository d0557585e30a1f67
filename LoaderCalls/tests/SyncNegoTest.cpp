// Preamble sync and secure negotiation.
#include "MgrFixture.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/UserBreak.h"

namespace LoaderCalls::Testing {
namespace {

using namespace SharedDefs;

const Bytes kWord{0xCD, 0xD3, 0x02, 0x2B};

// Concatenates the word with itself, so each sync attempt sends the four-byte kWord as eight
// bytes; every ExpectWrite in these tests expects that doubled form.
Bytes Twice(const Bytes& w) {
    Bytes b = w;
    b.insert(b.end(), w.begin(), w.end());
    return b;
}

// The first call is answered at once and returns 0 with sync status 1. The second call starts from
// that synced state and gets only four silent attempts before it gives up.
TEST_F(MgrTest, SyncEchoedAtOnceThenShortSyncAfterSilence) {
    port->ExpectWrite(Twice(kWord));
    port->Reply(kWord);
    EXPECT_EQ(mgr.LPCSyncProcess(args), 0);
    EXPECT_EQ(mgr.GetSyncStat(), 1);
    EXPECT_EQ(port->GetTimeout(), Seconds(1));
    // Synced before and not reset: four silent attempts only.
    for (int i = 0; i < 4; ++i) port->ExpectWrite(Twice(kWord));
    EXPECT_EQ(mgr.LPCSyncProcess(args), PreambleNoRspErr);
    EXPECT_EQ(mgr.GetSyncStat(), 0);
    // Four silent attempts end at 2.0 on the test clock, so each attempt without a reply waits
    // 0.5.
    EXPECT_NEAR(Now(), 4 * 0.5, 1e-9);
    EXPECT_EQ(port->GetTimeout(), Seconds(1));
}

TEST_F(MgrTest, SyncGivesUpAfterTheConfiguredCountAndSkipsWrongAnswers) {
    // With a count of 8, the writes add up to 1 + 1 + 6 = 8 attempts, and the eighth unanswered
    // one ends the sync.
    args.max_preamble_cnt = 8;
    TestSupport::LogCapture logs;
    port->ExpectWrite(Twice(kWord));
    // The first four bytes are logged as a wrong word and the three left over as unexpected bytes.
    // The attempt still counts toward the eight.
    port->Reply({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}); // wrong word and stray bytes
    port->ExpectWrite(Twice(kWord));
    port->Reply({0xCD, 0xD3}); // short: a silent failure
    for (int i = 0; i < 6; ++i) port->ExpectWrite(Twice(kWord));
    EXPECT_EQ(mgr.LPCSyncProcess(args), PreambleNoRspErr);
    EXPECT_TRUE(logs.Contains("LPC Sync Preamble Received Rsp err:11223344 "));
    EXPECT_TRUE(logs.Contains("LPC Sync Preamble Received unexpected 556677"));
    EXPECT_TRUE(logs.Contains("LPC Preamble Received No Response 8 Times"));
    EXPECT_EQ(mgr.GetSyncStat(), 0);
}

TEST_F(MgrTest, SyncTurnsAPortFailureIntoDownloadBreak) {
    // Removing the serial port makes the sync fail, and it must still clear a sync status that was
    // set to 1.
    args.ser.reset();
    mgr.SetSyncStat(1);
    EXPECT_EQ(mgr.LPCSyncProcess(args), DownloadBreakError);
    EXPECT_EQ(mgr.GetSyncStat(), 0);
}

// The operator's break reaches the sync before its next attempt: nothing more
// is sent, and the sync after it runs as usual.
TEST_F(MgrTest, OperatorBreakEndsTheSyncOnce) {
    mgr.SetSyncStat(1);
    // Clearing the flag first means the break request that follows is the only one pending,
    // whatever earlier tests left behind.
    SharedDefs::ResetUserBreak();
    SharedDefs::RequestUserBreak();
    TestSupport::LogCapture logs;
    // No ExpectWrite is queued before this call, so the break must end it before any preamble is
    // written.
    EXPECT_EQ(mgr.LPCSyncProcess(args), DownloadBreakError);
    EXPECT_TRUE(logs.Contains("LPCSyncProcess no response"));
    EXPECT_FALSE(logs.Contains("LPCSyncProcess except"));
    EXPECT_EQ(mgr.GetSyncStat(), 0);
    EXPECT_EQ(port->GetTimeout(), Seconds(1));
    port->ExpectWrite(Twice(kWord));
    port->Reply(kWord);
    EXPECT_EQ(mgr.LPCSyncProcess(args), 0);
    // The stop's command is over: the thread's next one starts afresh.
    SharedDefs::ResetUserBreak();
}

// Returns fixed values and records which outcome and reply mode the negotiation reports, so the
// parameterised cases can check them.
class FakeCtx final : public SecDldCtxLink {
public:
    Bytes GetSignBytes() override { return Bytes(64, 0x77); }
    std::uint16_t GetMapSecLpcCId() override { return 0xA55A; }
    std::int64_t GetBLImgDevelopUpgFlag() override { return 1; }
    std::int64_t ChkSecNegoForceCrTest() override { return 0; }
    void SetSecDldLastNegoSuc() override { outcome = "suc"; }
    void SetSecDldLastNegoFail() override { outcome = "fail"; }
    void SetLastNegoRspSecMd(int m) override { mode = m; }
    std::string outcome = "none";
    int mode = -1;
};

// Puts the success byte at offset 20 and the mode byte at offset 21. With len 21 the mode byte is
// left out, which the Short case expects to be refused.
Bytes NegoReply(std::uint8_t suc, std::uint8_t mode, std::size_t len = 22) {
    Bytes r(len, 0);
    if (len > 20) r[20] = suc;
    if (len > 21) r[21] = mode;
    return r;
}

// Builds 4 + 64 + 12 = 80 bytes. The 0x5A, 0xA5 pair matches FakeCtx's 0xA55A low byte first, and
// the 1 after it matches its upgrade flag.
Bytes NegoRequest() {
    Bytes b(4, 0);
    b.insert(b.end(), 64, 0x77);
    b.insert(b.end(), {0x5A, 0xA5, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

struct NegoCase {
    const char* name;
    Bytes reply;
    int result;
    const char* outcome;
    int mode;
};

class NegoTest : public MgrTest, public ::testing::WithParamInterface<NegoCase> {};

TEST_P(NegoTest, RecordsTheOutcome) {
    line.cfgSup = 1;
    FakeCtx ctx;
    Expect(LpcSecDldCtxNego, NegoRequest(), Ack(LpcSecDldCtxNego, GetParam().reply));
    EXPECT_EQ(mgr.LPCSecDldCtxNegoCall(args, ctx), GetParam().result);
    EXPECT_EQ(ctx.outcome, GetParam().outcome);
    EXPECT_EQ(ctx.mode, GetParam().mode);
}

// Uses each case's name field as the test name.
INSTANTIATE_TEST_SUITE_P(Outcomes, NegoTest,
                         ::testing::Values(NegoCase{"Mode1", NegoReply(1, 1), 0, "suc", 1},
                                           NegoCase{"Mode0", NegoReply(1, 0), 0, "suc", 0},
                                           NegoCase{"LongReply", NegoReply(1, 1, 30), 0, "suc", 1},
                                           NegoCase{"Refused", NegoReply(0, 1), SECDldCtxNegoNotSucError, "fail", -1},
                                           NegoCase{"Short", NegoReply(1, 1, 21), SECDldCtxNegoNotSucError, "fail", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// With all three line flags set, Frame must carry 0x5A, 0xA5 at offsets 2 and 3. The reply payload
// {5, 0, 0, 0} is read as the status 5.
TEST_F(MgrTest, SecureModeSwitchesLaterCommandsToTheLinePair) {
    line.cfgSup = line.negoSuc = line.secMd = 1;
    const Bytes frame = Frame(LpcGetBurnStatus, {});
    EXPECT_EQ(frame[2], 0x5A);
    EXPECT_EQ(frame[3], 0xA5);
    Expect(LpcGetBurnStatus, {}, Ack(LpcGetBurnStatus, {5, 0, 0, 0}));
    EXPECT_EQ(mgr.LPCGetBurnStat(args), 5);
}

} // namespace
} // namespace LoaderCalls::Testing
