// The triggers that judge a device's reply to the preamble part word.
#include "ProbeFixture.h"

namespace RomProbeTest {
namespace {

using AgentTriggers = ProbeLine;

// With no reply to the part word there are three writes in all, each about 0.12 s apart, and the
// result is 0.
TEST_F(AgentTriggers, NoReplyGivesTwoFirstTriesAndOneMore) {
    for (int i = 0; i < 3; ++i) port->ExpectWrite(kPart);
    EXPECT_EQ(engine.TriggerAgRsp(args, *port), 0);
    EXPECT_TRUE(Near(Elapsed(), 3 * 0.12));
    EXPECT_TRUE(logs.Contains("TriggerAgRsp part2 try idx 2"));
}

// A four-byte idle reply sets flushIdleRspSucc and leads to further writes: five in all, the last
// logged as idx 4.
TEST_F(AgentTriggers, IdleReplyGivesThreeMoreTries) {
    port->ExpectWrite(kPart).Reply({1, 2, 3, 4});
    for (int i = 0; i < 4; ++i) port->ExpectWrite(kPart);
    EXPECT_EQ(engine.TriggerAgRsp(args, *port), 0);
    EXPECT_EQ(engine.flushIdleRspSucc, 1);
    EXPECT_TRUE(logs.Contains("TrigWaitAgRsp idle str 01020304 "));
    EXPECT_TRUE(logs.Contains("TriggerAgRsp part2 try idx 4"));
}

// Byte 3 of the established answer is ignored, so a zeroed byte 3 still ends the exchange after
// one write with result 1.
TEST_F(AgentTriggers, EstablishedReplyEndsAfterItsPart) {
    Bytes answer = kEstablished;
    answer[3] = 0x00;
    port->ExpectWrite(kPart).Reply(answer);
    EXPECT_EQ(engine.TriggerAgRsp(args, *port), 1);
    EXPECT_EQ(engine.flushEstRspSucc, 1);
    EXPECT_TRUE(logs.Contains("TriggerAgRsp part1 idx(0) success "));
}

// Replies of 11, 3 and 9 bytes are neither idle nor established. Each case uses its own clock,
// port and engine so that no flag carries over.
TEST_F(AgentTriggers, RepliesThatAreNeitherIdleNorEstablished) {
    for (const Bytes& reply : {Cat(kEstablished, {0x00}), Bytes{1, 2, 3}, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
        TestSupport::ManualClock clk;
        TestSupport::ScriptedPort p(clk);
        p.Open();
        p.Reply(reply);
        RomProbe::RomProbeCls e("RomProbe", clk);
        EXPECT_EQ(e.TrigWaitAgRsp(args, p), 0);
        EXPECT_EQ(e.flushIdleRspSucc + e.flushEstRspSucc, 0);
        EXPECT_EQ(p.InWaiting(), 0u); // read all the same
    }
    EXPECT_TRUE(logs.Contains("TrigWaitAgRsp est str 00d3022b01048100000000 "));
}

// A flag set before the call makes the result 1 even though two writes get no reply.
TEST_F(AgentTriggers, FlagsLeftByEarlierExchangesCount) {
    engine.flushEstRspSucc = 1;
    for (int i = 0; i < 2; ++i) port->ExpectWrite(kPart);
    EXPECT_EQ(engine.TriggerAgRsp(args, *port), 1);
}

// With nothing waiting the flush returns 0 and logs nothing. A byte that arrives 0.2 s later is
// still read, so the flush waits before it reads.
TEST_F(AgentTriggers, FlushReadsWhatWaitsAfterAPause) {
    EXPECT_EQ(engine.FlushAgBuffRsp(args, *port), 0);
    EXPECT_FALSE(logs.Contains("FlushAgBuffRsp"));
    port->ReplyAt(Seconds(0.2), {0xAB});
    EXPECT_EQ(engine.FlushAgBuffRsp(args, *port), 1);
    EXPECT_TRUE(logs.Contains("FlushAgBuffRsp str ab "));
}

} // namespace
} // namespace RomProbeTest
