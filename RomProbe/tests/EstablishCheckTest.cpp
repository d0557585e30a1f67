// The establishment check: answers, misses and its timing.
#include "ProbeFixture.h"
#include "SharedDefs/ErrorCodes.h"

namespace RomProbeTest {
namespace {

using namespace SharedDefs;

// A 3 s timeout that each test checks is restored afterwards.
class EstablishCheck : public ProbeLine {
protected:
    EstablishCheck() { port->SetTimeout(Seconds(3)); }
};

// Byte 3 may hold any value. The 1.2 s is the check's pause before its preamble is answered.
TEST_F(EstablishCheck, AnswerWithAnyFourthByteEstablishes) {
    Bytes answer = kEstablished;
    answer[3] = 0x77;
    port->ExpectWrite(kPreamble).Reply(answer);
    EXPECT_EQ(engine.BootDetVagueEstProc(args, *port), 0);
    EXPECT_EQ(engine.flushEstRspSucc, 1);
    EXPECT_TRUE(Near(Elapsed(), 1.2));
    EXPECT_EQ(port->GetTimeout(), Seconds(3));
}

// The expected time is the first 1.2 s pause plus eleven attempts of 0.5 + 1.2 s, 19.9 s in all,
// with one idle line per attempt.
TEST_F(EstablishCheck, SilentLineFailsAfterElevenPreamblesInAbout20Seconds) {
    for (int i = 0; i < 11; ++i) port->ExpectWrite(kPreamble);
    EXPECT_EQ(engine.BootDetVagueEstProc(args, *port), PreambleNoRspErr);
    EXPECT_EQ(logs.Count("BootDetVagueEstProc, BR is idle, recv str(0): "), 11);
    EXPECT_TRUE(Near(Elapsed(), 1.2 + 11 * (0.5 + 1.2)));
    EXPECT_EQ(port->GetTimeout(), Seconds(3));
    EXPECT_EQ(engine.flushEstRspSucc, 0);
}

// The nine-byte reply is logged as idle. The wrong ten-byte reply is logged as an error, and its
// two extra bytes are flushed and logged before the third attempt.
TEST_F(EstablishCheck, ShortAndWrongAnswersAreRetriedAfterAPause) {
    Bytes wrong = kEstablished;
    wrong[5] = 0x05;
    port->ExpectWrite(kPreamble).Reply(Bytes(kEstablished.begin(), kEstablished.begin() + 9));
    port->ExpectWrite(kPreamble).Reply(Cat(wrong, {0xAB, 0xCD}));
    port->ExpectWrite(kPreamble).Reply(kEstablished);
    EXPECT_EQ(engine.BootDetVagueEstProc(args, *port), 0);
    EXPECT_TRUE(logs.Contains("BootDetVagueEstProc, BR is idle, recv str(9):00d3022b0104810000 "));
    EXPECT_TRUE(logs.Contains("BootDetVagueEstProc Received Rsp err:00d3022b010581000000 "));
    EXPECT_TRUE(logs.Contains("BootDetVagueEstProc flushInput str abcd "));
    // First pause, two answered attempts each followed by a pause (the short
    // one waited out its read timeout).
    EXPECT_TRUE(Near(Elapsed(), 1.2 + (0.5 + 1.2) + 1.2));
}

// Four bytes already waiting are taken as an established peer and dropped, and the preamble is
// still sent and answered.
TEST_F(EstablishCheck, FourWaitingBytesMeanEstablishedAndAreDropped) {
    port->Reply(kPart);
    port->ExpectWrite(kPreamble).Reply(kEstablished);
    EXPECT_EQ(engine.BootDetVagueEstProc(args, *port), 0);
    EXPECT_TRUE(logs.Contains("BootDetVagueEstProc, BR is establish"));
    EXPECT_TRUE(logs.Contains("BootDetVagueEstProc FlushRecvBuff str 00d3022b "));
}

// Trace() is a process-wide static, so the switches set here would leak into later tests without
// RestoreTraceSwitches.
TEST_F(EstablishCheck, TracesFollowTheSwitches) {
    RomProbe::Trace().TraceSendData = 1;
    RomProbe::Trace().TraceRspData = 1;
    port->ExpectWrite(kPreamble).Reply(kEstablished);
    EXPECT_EQ(engine.BootDetVagueEstProc(args, *port), 0);
    EXPECT_TRUE(logs.Contains("BootDetVagueEstProc Received Rsp(0)"));
    EXPECT_TRUE(logs.Contains("BootDetVagueEstProc Success"));
    EXPECT_TRUE(logs.Contains("00d3022b00d3022b"));
    EXPECT_EQ(logs.Count("Time:"), 2);

    logs.clear();
    RestoreTraceSwitches();
    // Preamble tracing off hides the response and success lines even when data tracing is on.
    RomProbe::Trace().TracePreambleDisable = 1;
    port->ExpectWrite(kPreamble).Reply(kEstablished);
    EXPECT_EQ(engine.BootDetVagueEstProc(args, *port), 0);
    EXPECT_FALSE(logs.Contains("Received Rsp("));
    EXPECT_FALSE(logs.Contains("BootDetVagueEstProc Success"));
}

} // namespace
} // namespace RomProbeTest
