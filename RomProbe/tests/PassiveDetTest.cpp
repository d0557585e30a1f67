// Passive detection against a scripted boot ROM.
#include "ProbeFixture.h"
#include "SharedDefs/ErrorCodes.h"

namespace RomProbeTest {
namespace {

using namespace SharedDefs;

// Mode 1 with a 2 s read timeout, so the watch's own 1.25 s timeout can be seen to be undone.
class PassiveDet : public ProbeLine {
protected:
    PassiveDet() {
        args.detect = 1;
        args.timeout = 2;
    }
    // The preamble completing an answer, and an established boot ROM's
    // answer to the establishment check's preamble.
    void ExpectCompletionAndEstablish() {
        port->ExpectWrite(kPreamble);
        port->ExpectWrite(kPreamble).Reply(kEstablished);
    }
};

// One probe, then four listening periods of 1.25 s (5 s in all) with one read line each.
TEST_F(PassiveDet, SilentPortFailsAfterFourListeningPeriods) {
    port->ExpectWrite(Probe(0xC1));
    EXPECT_EQ(engine.BootPassiveDet(args), BootTipsDetFailErr);
    EXPECT_TRUE(Near(Elapsed(), 4 * 1.25));
    EXPECT_EQ(logs.Count("ReadUntilMuxStr("), 4);
    EXPECT_TRUE(logs.Contains("BootPassivePeriodDetect fail, not match"));
    EXPECT_EQ(port->GetTimeout(), Seconds(2)); // the watch's 1.25 s is undone
}

// The banner behind two noise bytes, with any version bytes, leads to a second probe whose test
// byte has advanced to 0xC2.
TEST_F(PassiveDet, BannerBehindNoiseThenSyncProbe) {
    port->ExpectWrite(Probe(0xC1)).Reply(Cat({0x13, 0x37}, Banner({9, 9, 9, 9})));
    port->ExpectWrite(Probe(0xC2)).Reply(Answer(0xC2));
    ExpectCompletionAndEstablish();
    EXPECT_EQ(engine.BootPassiveDet(args), 0);
    EXPECT_TRUE(logs.Contains("BootPassivePeriodDetect tips head success"));
    EXPECT_TRUE(logs.Contains("BootPassiveTipsPostDet seached success"));
    EXPECT_EQ(engine.flushEstRspSucc, 1);
}

// Five bytes arrive in the first period and the rest at 1.5 s. The answer still matches because
// recvbuf keeps bytes across periods.
TEST_F(PassiveDet, AnswerSplitOverTwoPeriodsThenCompletion) {
    const Bytes answer = Answer(0xC1);
    port->ExpectWrite(Probe(0xC1)).Reply(Bytes(answer.begin(), answer.begin() + 5));
    port->ReplyAt(Seconds(1.5), Bytes(answer.begin() + 5, answer.end()));
    ExpectCompletionAndEstablish();
    EXPECT_EQ(engine.BootPassiveDet(args), 0);
    EXPECT_TRUE(logs.Contains("ReadUntilMuxStr(0) recv 00d3022b06 "));
    EXPECT_TRUE(logs.Contains("BootPassivePeriodDetect rsp success"));
}

// Test byte 0xFF does not match the probe's 0xC1, so all four periods run and the watch fails.
TEST_F(PassiveDet, AnswerToAnOlderProbeDoesNotEndTheWatch) {
    port->ExpectWrite(Probe(0xC1)).Reply(Answer(0xFF));
    EXPECT_EQ(engine.BootPassiveDet(args), BootTipsDetFailErr);
    EXPECT_EQ(logs.Count("ReadUntilMuxStr("), 4);
}

// recvbuf is preloaded with the banner head, and only the bytes after it come from the port. A
// short read reports the eight bytes it still needed.
TEST_F(PassiveDet, BannerChecks) {
    struct Case {
        const char* name;
        Bytes afterHead;
        int result;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"any version bytes", Cat({0xDE, 0xAD, 0xBE, 0xEF}, kBannerTail), 0, "BootPassiveTipsPostDet seached success"},
        {"short banner", {1, 2, 3, 4, 5}, BootTipsDetFailErr,
         "BootPassiveTipsPostDet fail, recv len(5) less than  remain_len(8) "},
        {"wrong tail", {1, 2, 3, 4, '\'', '!', '\\', 0x0A}, BootTipsDetFailErr, "BootPassiveTipsPostDet seached fail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ManualClock clk;
        TestSupport::ScriptedPort p(clk);
        p.Open();
        p.SetTimeout(Seconds(1));
        p.Reply(c.afterHead);
        RomProbe::RomProbeCls e("RomProbe", clk);
        e.recvbuf = kBannerHead;
        logs.clear();
        EXPECT_EQ(e.BootPassiveTipsPostDet(args, p), c.result);
        EXPECT_TRUE(logs.Contains(c.line)) << logs.Text();
    }
}

// With two heads already in recvbuf, the bytes between them are checked without a port read, and
// splitone_1 gets the version bytes plus the tail.
TEST_F(PassiveDet, TwoBannerHeadsCheckTheBytesBetweenWithoutReading) {
    engine.recvbuf = Cat(Cat({0x01}, Banner()), kBannerHead);
    EXPECT_EQ(engine.BootPassiveTipsPostDet(args, *port), 0);
    EXPECT_TRUE(logs.Contains("BootPassiveTipsPostDet seached cnt 2"));
    EXPECT_TRUE(logs.Contains("seached success in 1st recv buf"));
    EXPECT_EQ(engine.splitone_1, Cat({1, 2, 3, 4}, kBannerTail));
}

// Only an answer to this probe sends the completing preamble. An answer to another probe still
// returns 0, and only the bad-tail reply logs the partial-match line.
TEST_F(PassiveDet, SyncProbeReplies) {
    struct Case {
        const char* name;
        Bytes reply;
        int result;
        bool completes; // the preamble follows
    };
    const Bytes answer = Answer(0xC1);
    Bytes badTail = answer;
    Bytes badHead = answer;
    badHead[0] = 0xFF;
    badTail[6] = 0x00;
    const std::vector<Case> cases = {
        {"answer to this probe", answer, 0, true},
        {"answer to another probe", Answer(0xD0), 0, false},
        {"right head, wrong rest", badTail, BootSyncDetFailErr, false},
        {"wrong head", badHead, BootSyncDetFailErr, false},
        {"short", {0x00, 0xD3, 0x02}, BootSyncDetFailErr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ManualClock clk;
        TestSupport::ScriptedPort p(clk);
        p.Open();
        p.SetTimeout(Seconds(1));
        p.ExpectWrite(Probe(0xC1)).Reply(c.reply);
        if (c.completes) p.ExpectWrite(kPreamble);
        RomProbe::RomProbeCls e("RomProbe", clk);
        logs.clear();
        EXPECT_EQ(e.PassiveSyncDetect(args, p), c.result);
        EXPECT_EQ(logs.Contains("PassiveSyncDetect sync not match all"), c.reply == badTail);
    }
}

// Four bytes arriving by 0.1 s give 0 and no preamble; three bytes lead to the preamble and a
// result of 1.
TEST_F(PassiveDet, CompletionSkippedWhenThePeerAlreadySentFourBytes) {
    port->ReplyAt(Seconds(0.1), kPart);
    EXPECT_EQ(engine.PassiveSyncDetPostSend(args, *port), 0);
    // Clears the four bytes so they do not count in the second call.
    port->FlushInput();
    port->ReplyAt(Seconds(0.2), {1, 2, 3});
    port->ExpectWrite(kPreamble);
    EXPECT_EQ(engine.PassiveSyncDetPostSend(args, *port), 1);
}

// Failure inside the establishment check maps to BootSyncDetTrigRspErr rather than the check's own
// PreambleNoRspErr.
TEST_F(PassiveDet, FailedEstablishmentIsItsOwnCode) {
    port->ExpectWrite(Probe(0xC1)).Reply(Answer(0xC1));
    port->ExpectWrite(kPreamble);
    for (int i = 0; i < 11; ++i) port->ExpectWrite(kPreamble);
    EXPECT_EQ(engine.BootPassiveDet(args), BootSyncDetTrigRspErr);
}

TEST_F(PassiveDet, PortFailureInEstablishmentIsCaught) {
    port->ExpectWrite(Probe(0xC1)).Reply(Answer(0xC1));
    port->ExpectWrite(kPreamble);
    // The port goes away while the check pauses.
    struct Closer : SharedDefs::Clock {
        Closer(TestSupport::ManualClock& c, SharedDefs::SerialPort& p) : c(c), p(p) {}
        SharedDefs::Seconds Now() const override { return c.Now(); }
        void SleepFor(SharedDefs::Seconds d) override {
            c.SleepFor(d);
            // Sleeps of one second or less leave the port open.
            if (d.count() > 1) p.Close();
        }
        TestSupport::ManualClock& c;
        SharedDefs::SerialPort& p;
    } closer(clock, *port);
    RomProbe::RomProbeCls e("RomProbe", closer);
    // The exception from the closed port surfaces as BootSyncDetTrigExceptErr.
    EXPECT_EQ(e.BootPassiveDet(args), BootSyncDetTrigExceptErr);
    EXPECT_TRUE(logs.Contains("BootDetVagueEstProc except "));
}

} // namespace
} // namespace RomProbeTest
