// The exchange's retry and pause rules on a scripted port with a manual clock.
#include <gtest/gtest.h>

#include "DldTestKit.h"
#include "Download/ProtocolCmd.h"
#include "Download/ProtocolConsts.h"
#include "Download/ProtocolInfo.h"
#include "Download/ProtocolRsp.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ManualClock.h"

using namespace Download;
using namespace DldTest;
using SharedDefs::Seconds;

namespace {

// Each silent attempt costs this read timeout plus one more second on the manual clock, which sets
// the elapsed values in the cases below.
constexpr double kReadTimeout = 5.0;

// Bundles a fresh port, manager and transfer records for one MsgProcess run, with all three
// records reset before use.
struct Exchanger {
    explicit Exchanger(int step) {
        port.Open();
        port.step = step;
        cmd.Reset();
        rsp.Reset();
        info.Reset();
    }
    int Run() { return mgr.MsgProcess(port, cmd, rsp, info); }
    // The manual clock moves only through the code's own waits and read timeouts, so this is
    // simulated time, not wall time.
    double Elapsed() const { return clock.Now().count(); }

    // Members start in declaration order. The clock must stay first, because the port, the manager
    // and the command are built on it.
    TestSupport::ManualClock clock;
    TestSupport::ScriptedPort port{clock, "/dev/ttyFAKE0", 115200, Seconds(kReadTimeout)};
    FakeLine line;
    DLDManage mgr{line, clock};
    ProtocolCmd cmd{kLine, clock};
    ProtocolRsp rsp{kLine};
    ProtocolInfo info{kLine};
};

// An empty reply scripts nothing, so the attempt runs into the read timeout.
const Bytes kSilent{};
const Bytes kVerifyOk = RspFrame(false, 0x22, 0, 0);
const Bytes kDamaged = RspFrame(false, 0x21, 0, 0); // answers another command
// A status of 1 with the error code as four little-endian data bytes.
Bytes Nack(std::uint32_t code) { return RspFrame(false, 0x22, 0, 1, Le32(code)); }

struct RetryCase {
    const char* name;
    std::vector<Bytes> replies; // one per attempt; empty: nothing arrives
    int want;
    double elapsed;
    std::vector<std::string> errorTails;
};

} // namespace

// Silence and damage share one limit of five attempts, but three silent receptions alone end the
// exchange. Damaged replies and retryable nacks pause 0.1 s each. For example, two silent then
// three damaged take 2 × 6 + 3 × 0.1 = 12.3 s.
TEST(MsgProcess, RetryAndPauseRules) {
    using namespace SharedDefs;
    const RetryCase cases[] = {
        {"silent peer: three receptions", {kSilent, kSilent, kSilent}, UartReadWriteTimeOutErr,
         3 * (kReadTimeout + 1.0) + 1.2,
         {"MsgProcess: RecvRsp Ret=0x9e", "MsgProcess: RecvRsp Ret=0x9e", "MsgProcess: RecvRsp RspNoCount 3, return "}},
        {"damaged five times", {kDamaged, kDamaged, kDamaged, kDamaged, kDamaged}, MsgMaxCntErr, 5 * 0.1, {}},
        {"two silent then three damaged", {kSilent, kSilent, kDamaged, kDamaged, kDamaged}, MsgMaxCntErr,
         2 * (kReadTimeout + 1.0) + 3 * 0.1, {}},
        {"nack crc retried", {Nack(CrcCheckError), kVerifyOk}, 0, 0.1, {}},
        {"nack length crc retried", {Nack(LenCrcCheckError), Nack(CommandIDError), kVerifyOk}, 0, 0.2, {}},
        {"nack other code ends at once", {Nack(0x30)}, NACK, 0, {"MsgProcess: CheckRsp Ret=0x1, Errorcdoe = 0x30"}},
        {"nack without code ends at once", {RspFrame(false, 0x22, 0, 1)}, NACK, 0, {}},
        {"part of a fixed part is no silence", {{0x22, 0, 0xCD}, kSilent, kSilent, kVerifyOk}, 0,
         3 * (kReadTimeout + 1.0), {}},
        {"global-reset marker is retried", {kGlobalReset, kVerifyOk}, 0, kReadTimeout + 1.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture logs;
        Exchanger ex(0);
        ex.cmd.Command = VerifyImageCmd;
        // Every attempt must resend the same frame, so each scripted reply is preceded by the same
        // expected write.
        for (const auto& reply : c.replies) {
            ex.port.ExpectWrite(CmdFrame(false, 0x22, 0));
            if (!reply.empty()) ex.port.Reply(reply);
        }
        EXPECT_EQ(ex.Run(), c.want);
        EXPECT_NEAR(ex.Elapsed(), c.elapsed, 1e-9);
        // However many attempts are made, the exchange advances the other-command counter once.
        EXPECT_EQ(ex.info.CurOtherCmdSequence, 1);
        const auto errors = logs.At(Journal::Level::Error);
        for (const auto& tail : c.errorTails)
            EXPECT_TRUE(std::ranges::any_of(errors, [&](const std::string& e) { return e.ends_with(tail); }))
                << tail;
        // Every case that ends at the attempt limit also logs the limit line.
        if (c.want == SharedDefs::MsgMaxCntErr) {
            EXPECT_TRUE(logs.Contains("MsgProcess: RecvRsp Ret=0xa1, exceed MaxErrCount=4 "));
        }
    }
}

// A disconnect goes out as two copies of its frame in a single write, answered by one reply.
TEST(MsgProcess, DisconnectIsWrittenTwicePerAttempt) {
    Exchanger ex(0);
    ex.cmd.Command = DisconnectCmd;
    ex.port.ExpectWrite(Cat(CmdFrame(false, 0x40, 0), CmdFrame(false, 0x40, 0)))
        .Reply(RspFrame(false, 0x40, 0, 0));
    EXPECT_EQ(ex.Run(), 0);
}

TEST(MsgProcess, AcceptedRepliesFillTheTransferRecord) {
    const struct {
        std::uint8_t command;
        Bytes data;
        // A pointer to member picks which field of the transfer record the accepted reply must
        // fill.
        std::uint32_t ProtocolInfo::*field;
    } cases[] = {
        {SelImageCmd, {0x49, 0x4D, 0x42, 0x4F}, &ProtocolInfo::CurImageId},
        {DataHeadCmd, {0x00, 0x10, 0x00, 0x00}, &ProtocolInfo::BufferLen},
    };
    for (const auto& c : cases) {
        Exchanger ex(0);
        ex.cmd.Command = c.command;
        Ok(ex.port, false, c.command, 0, {}, c.data);
        EXPECT_EQ(ex.Run(), 0);
        // The reply's first four data bytes are read little-endian into the selected field.
        EXPECT_EQ(ex.info.*c.field, SharedDefs::getint32(c.data));
    }
    Exchanger ex(0);
    ex.cmd.Command = DldReadMemCmd;
    Ok(ex.port, false, DldReadMemCmd, 0, {}, Le32(0xCAFEF00D));
    EXPECT_EQ(ex.Run(), 0);
    EXPECT_EQ(ex.info.ReadBackData, 0xCAFEF00Du);
}

// A grant of only two bytes is rejected like a damaged reply. It costs one 0.1 s pause, and the
// second reply's grant of 0x40 is stored.
TEST(MsgProcess, ShortGrantIsRetriedLikeADamagedReply) {
    Exchanger ex(1);
    ex.cmd.Command = DataHeadCmd;
    ex.cmd.Lenth = 4;
    ex.cmd.Data = Le32(100);
    Exchange(ex.port, true, 0x31, 0, Le32(100), RspFrame(true, 0x31, 0, 0, {0x10, 0x00}));
    Ok(ex.port, true, 0x31, 0, Le32(100), Le32(0x40));
    EXPECT_EQ(ex.Run(), 0);
    EXPECT_EQ(ex.info.BufferLen, 0x40u);
    EXPECT_NEAR(ex.Elapsed(), 0.1, 1e-9);
}

// A data block with sequence 0xFF is answered with 0. The download counter wraps to 0 and the
// other-command counter does not move.
TEST(MsgProcess, DataBlockSequenceWrapsAndOnlyItsCounterAdvances) {
    Exchanger ex(0);
    ex.info.CurDownCmdSequence = 0xFF;
    ex.cmd.Command = DownloadDataCmd;
    ex.cmd.Lenth = 2;
    ex.cmd.Data = Bytes{1, 2};
    Exchange(ex.port, false, 0x32, 0xFF, {1, 2}, RspFrame(false, 0x32, 0x00, 0));
    EXPECT_EQ(ex.Run(), 0);
    EXPECT_EQ(ex.info.CurDownCmdSequence, 0);
    EXPECT_EQ(ex.info.CurOtherCmdSequence, 0);
}

// In agent framing a Done reply carrying the loader pair ends the transfer and logs a line saying
// so.
TEST(MsgProcess, AgentDoneInTheLoaderIdentityEndsTheTransfer) {
    {
        Exchanger ex(1);
        ex.cmd.Command = DoneCmd;
        Exchange(ex.port, true, 0x3A, 0, {}, RspFrame(true, 0x3A, 0, 0, {}, 0x4C, 0xB3));
        TestSupport::LogCapture logs;
        EXPECT_EQ(ex.Run(), 0);
        EXPECT_TRUE(logs.Contains("MsgProcess: CheckRsp Receive LPC Done Rsp"));
    }
    {
        // In boot ROM framing the loader pair is a wrong identity like any other.
        Exchanger ex(0);
        ex.cmd.Command = DoneCmd;
        // The boot ROM framing rejects the same reply as a wrong identity. One 0.1 s pause follows
        // before the plain answer is accepted.
        Exchange(ex.port, false, 0x3A, 0, {}, RspFrame(false, 0x3A, 0, 0, {}, 0x4C, 0xB3));
        Ok(ex.port, false, 0x3A, 0);
        EXPECT_EQ(ex.Run(), 0);
        EXPECT_NEAR(ex.Elapsed(), 0.1, 1e-9);
    }
}

// With command tracing off, a first-time success writes no log line at all.
TEST(MsgProcess, QuietOnSuccessWithoutCommandTrace) {
    Exchanger ex(0);
    ex.cmd.Command = VerifyImageCmd;
    Ok(ex.port, false, 0x22, 0);
    TestSupport::LogCapture logs;
    EXPECT_EQ(ex.Run(), 0);
    EXPECT_TRUE(logs.lines().empty()) << logs.Text();
}
