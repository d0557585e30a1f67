// Preempt detection against a scripted boot ROM.
#include "ProbeFixture.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace RomProbeTest {
namespace {

using namespace SharedDefs;

// Fixture for preempt detection: detect mode 2 is preempt detection, and the port's 5 s timeout
// only bounds reads the script leaves unanswered.
class PreemptDet : public ProbeLine {
protected:
    PreemptDet() {
        args.detect = 2;
        port->SetTimeout(Seconds(5));
    }
    // Probes from the run's first test byte on, n of them unanswered;
    // returns the test byte of the next probe.
    int Unanswered(int n, int tb = 0) {
        // tb is advanced before each probe is built, so the first probe carries NextTestByte(tb)
        // and not tb itself; from 0 that is 0xC1, the byte the other tests script first.
        for (int i = 0; i < n; ++i) port->ExpectWrite(Probe(tb = RomProbe::NextTestByte(tb)));
        return RomProbe::NextTestByte(tb);
    }
    void ExpectEstablish() { port->ExpectWrite(kPreamble).Reply(kEstablished); }
};

TEST_F(PreemptDet, ProbesCarryTheRollingTestByteUntilAnswered) {
    // Sixty-three probes go unanswered and the 64th is answered; its test byte has come round to
    // 0xC0, and syncschcnt counts all 64 probes.
    const int tb = Unanswered(63);
    ASSERT_EQ(tb, 0xC0); // the 64th probe
    port->ExpectWrite(Probe(tb)).Reply(Answer(tb));
    // An answer to the latest probe is followed by one unanswered preamble, the step logged as
    // PreemmptSyncDetPostProc, before the establishing exchange.
    port->ExpectWrite(kPreamble); // completion of the exchange
    ExpectEstablish();
    EXPECT_EQ(engine.BootPreemptDet(args), 0);
    EXPECT_EQ(engine.syncschcnt, 64);
    EXPECT_TRUE(logs.Contains("BootPreemptDet success"));
    EXPECT_TRUE(logs.Contains("PreemmptSyncDetPostProc send "));
}

TEST_F(PreemptDet, ProbeReadTimeout) {
    // Each pair is a prmptime and the read timeout, in ms, the run must log: -1, 0 and -5 all log
    // 10 ms, while 20 and 250 are used as given.
    const std::vector<std::pair<std::int64_t, int>> cases = {{-1, 10}, {0, 10}, {-5, 10}, {20, 20}, {250, 250}};
    for (const auto& [prmptime, ms] : cases) {
        SCOPED_TRACE(prmptime);
        // Each case gets its own clock, port and engine, so elapsed time starts at zero and no
        // window bytes or counters carry over between cases.
        TestSupport::ManualClock clk;
        auto p = std::make_shared<TestSupport::ScriptedPort>(clk);
        p->Open();
        args.ser = p;
        args.prmptime = prmptime;
        // Only the first probe goes unanswered, costing one read timeout; with prmptime 20 the
        // clock must end at 0.02 + 0.12 + 1.2 = 1.34 s.
        p->ExpectWrite(Probe(0xC1));
        p->ExpectWrite(Probe(0xC2)).Reply(Answer(0xC2));
        p->ExpectWrite(kPreamble);
        p->ExpectWrite(kPreamble).Reply(kEstablished);
        RomProbe::RomProbeCls e("RomProbe", clk);
        logs.clear();
        EXPECT_EQ(e.BootPreemptDet(args), 0);
        EXPECT_TRUE(logs.Contains(StrFormat("BootPreemptDet set timtout (%d)ms", ms)));
        // One unanswered probe, the pause before completion, the check's pause.
        EXPECT_NEAR(clk.Now().count(), ms / 1000.0 + 0.12 + 1.2, 1e-9);
    }
}

TEST_F(PreemptDet, SilentBootRomTimesOutOnceTheWindowIsExceeded) {
    // Each probe waits 250 ms, and the run may last 6 s; the 28 scripted probes take 7 s, so the
    // run must fail with BootSyncDetFailErr at 7.0 s.
    args.prmptime = 250;
    args.prempt_detect_time = 6;
    Unanswered(28); // 7 s of probes
    EXPECT_EQ(engine.BootPreemptDet(args), BootSyncDetFailErr);
    EXPECT_TRUE(Near(Elapsed(), 7.0));
    EXPECT_TRUE(logs.Contains("BootPreemptDet timeout(6s)"));
}

TEST_F(PreemptDet, TestModeDiscardsEachRunsOwnCount) {
    // With premptest 2 the first two answers are discarded, each logging once, and the third
    // answer ends the search.
    args.premptest = 2;
    int tb = 0;
    for (int i = 0; i < 3; ++i) {
        tb = RomProbe::NextTestByte(tb);
        port->ExpectWrite(Probe(tb)).Reply(Answer(tb));
    }
    port->ExpectWrite(kPreamble);
    ExpectEstablish();
    EXPECT_EQ(engine.BootPreemptDet(args), 0);
    EXPECT_EQ(logs.Count("BootPreemptDet  success, test mode discard"), 2);
    EXPECT_TRUE(logs.Contains("test mode discard 2 pkt"));

    // A later run without the test setting takes the first answer.
    logs.clear();
    // After Reset, premptest -1 turns test mode off; the first probe carries 0xC1 again, so the
    // test byte sequence starts over with each run.
    engine.Reset();
    args.premptest = -1;
    port->ExpectWrite(Probe(0xC1)).Reply(Answer(0xC1));
    port->ExpectWrite(kPreamble);
    ExpectEstablish();
    EXPECT_EQ(engine.BootPreemptDet(args), 0);
    EXPECT_FALSE(logs.Contains("test mode discard"));
}

// Every probe is answered with the reset marker; the fifth marker must end the run with
// DownloadBreakError rather than a timeout, and GlobalReset is logged only once.
TEST_F(PreemptDet, FifthGlobalResetMarkerBreaksTheRunAtOnce) {
    int tb = 0;
    for (int i = 0; i < 5; ++i) {
        tb = RomProbe::NextTestByte(tb);
        port->ExpectWrite(Probe(tb)).Reply(kMarker);
    }
    EXPECT_EQ(engine.BootPreemptDet(args), DownloadBreakError);
    EXPECT_EQ(logs.Count("GlobalReset"), 1);
    EXPECT_FALSE(logs.Contains("timeout"));
    EXPECT_EQ(engine.globalresetcnt, 5);
}

TEST_F(PreemptDet, EstablishedAnswerSkipsCompletionButIsChecked) {
    // An established reply instead of an answer means no completion preamble is written, yet the
    // establishing exchange still runs.
    port->ExpectWrite(Probe(0xC1)).Reply(kEstablished);
    ExpectEstablish();
    EXPECT_EQ(engine.BootPreemptDet(args), 0);
    EXPECT_TRUE(logs.Contains("ReadUntilSChkWithTB success est "));
    EXPECT_FALSE(logs.Contains("PreemmptSyncDetPostProc"));
}

TEST_F(PreemptDet, NoCompletionWhenFourBytesFollowTheAnswer) {
    // Four more bytes arriving 50 ms after the answer are enough for the completion preamble to be
    // skipped.
    port->ExpectWrite(Probe(0xC1)).Reply(Answer(0xC1)).ReplyAt(Seconds(0.05), kPart);
    ExpectEstablish();
    EXPECT_EQ(engine.BootPreemptDet(args), 0);
    EXPECT_FALSE(logs.Contains("PreemmptSyncDetPostProc"));
}

TEST_F(PreemptDet, FailedEstablishmentAfterAnAnswer) {
    port->ExpectWrite(Probe(0xC1)).Reply(Answer(0xC1));
    // This preamble is the completion step; the eleven that follow are establishing attempts, none
    // answered, which must end in BootSyncDetTrigRspErr.
    port->ExpectWrite(kPreamble);
    for (int i = 0; i < 11; ++i) port->ExpectWrite(kPreamble);
    EXPECT_EQ(engine.BootPreemptDet(args), BootSyncDetTrigRspErr);
}

TEST_F(PreemptDet, BytesOfAnEarlierRunDoNotCompleteAnAnswer) {
    args.prmptime = 250;
    args.prempt_detect_time = 6;
    // The first run ends in silence with the head of an answer in the window.
    const Bytes answer = Answer(0xC1);
    // The first run receives only the first eight bytes of the answer to 0xC1 and then nothing
    // more.
    port->ExpectWrite(Probe(0xC1)).Reply(Bytes(answer.begin(), answer.begin() + 8));
    Unanswered(28, 0xC1);
    EXPECT_EQ(engine.BootPreemptDet(args), BootSyncDetFailErr);

    // The second run's first reply is the answer's tail alone.
    engine.Reset();
    // These two bytes are the tail of the answer to 0xC1; if the window still held the first run's
    // eight bytes the two would complete it, so failing here shows each run starts with an empty
    // window.
    port->ExpectWrite(Probe(0xC1)).Reply({0x01, 0xC1});
    Unanswered(28, 0xC1);
    EXPECT_EQ(engine.BootPreemptDet(args), BootSyncDetFailErr);
    EXPECT_FALSE(logs.Contains("BootPreemptDet success"));
}

} // namespace
} // namespace RomProbeTest
