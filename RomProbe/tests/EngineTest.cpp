// The engine's patterns, its reset, the rolling test byte and the pattern
// read routines.
#include "ProbeFixture.h"

namespace RomProbeTest {
namespace {

using EngineTest = ProbeLine;

// The window is ten zero bytes, and the search size is one less than the window.
TEST_F(EngineTest, PatternsAndInitialState) {
    EXPECT_EQ(RomProbe::DldInitTipsInfo().to_bytes(), Banner({0, 0, 0, 0}));
    EXPECT_EQ(engine.premble_partbytes, kPart);
    EXPECT_EQ(engine.preamble_bytes, kPreamble);
    EXPECT_EQ(engine.rspbytes, Answer(0x00));
    EXPECT_EQ(engine.estabrspbytes, kEstablished);
    EXPECT_EQ(engine.tmp_resetbytes, kMarker);
    EXPECT_EQ(engine.prmt_recvbuf, Bytes(10, 0));
    EXPECT_EQ(engine.prmt_searchsize, 9u);
    EXPECT_EQ(engine.testbyte_seq + engine.globalresetcnt + engine.syncschcnt + engine.discard_n_pkt, 0);
}

// Sets every field so the test can show which ones Reset clears and which it keeps.
TEST_F(EngineTest, ResetClearsRunStateAndKeepsWindowAndCounters) {
    engine.recvbuf = engine.recvone = engine.recvtwo = engine.splitone_1 = engine.comb_rpart = {1};
    engine.testbyte_seq = 0xC5;
    engine.globalresetcnt = engine.flushIdleRspSucc = engine.flushEstRspSucc = 1;
    engine.syncschcnt = 7;
    engine.discard_n_pkt = 2;
    engine.prmt_recvbuf[3] = 0x55;
    engine.prmt_curpos = engine.prmt_curlen = 4;
    engine.Reset();
    EXPECT_TRUE(engine.recvbuf.empty() && engine.recvone.empty() && engine.recvtwo.empty() &&
                engine.splitone_1.empty() && engine.comb_rpart.empty());
    EXPECT_EQ(engine.testbyte_seq + engine.globalresetcnt + engine.flushIdleRspSucc + engine.flushEstRspSucc, 0);
    EXPECT_EQ(engine.syncschcnt, 7);
    EXPECT_EQ(engine.discard_n_pkt, 2);
    EXPECT_EQ(engine.prmt_recvbuf[3], 0x55);
    EXPECT_EQ(engine.prmt_curpos, 4u);
}

// From 0 the sequence is C1, C2, C3, and after FF it wraps to C0, so 64 steps from 0 end on C0.
TEST(TestByte, RollsThroughSixtyFourValuesWithTopBitsSet) {
    int v = 0;
    for (int expect : {0xC1, 0xC2, 0xC3}) EXPECT_EQ(v = RomProbe::NextTestByte(v), expect);
    EXPECT_EQ(RomProbe::NextTestByte(0xFF), 0xC0);
    v = 0;
    for (int i = 0; i < 64; ++i) v = RomProbe::NextTestByte(v);
    EXPECT_EQ(v, 0xC0);
}

// Noise before the pattern stays in recvbuf, and the trailing 0x99 is left unread.
TEST_F(EngineTest, PatternFoundBehindNoiseAtItsLastByte) {
    port->SetTimeout(Seconds(1));
    port->Reply(Cat({0x55, 0xAA}, Cat(kBannerHead, {0x99})));
    EXPECT_EQ(engine.ReadUntilMuxStrRetType(*port, kBannerHead, Answer(0xC1)), 1);
    EXPECT_EQ(engine.recvbuf, Cat({0x55, 0xAA}, kBannerHead));
    EXPECT_EQ(port->InWaiting(), 1u); // nothing after the pattern is taken
}

TEST_F(EngineTest, PatternSplitOverTwoCallsIsFound) {
    port->SetTimeout(Seconds(1));
    port->Reply(Bytes(kBannerHead.begin(), kBannerHead.begin() + 5));
    port->ReplyAt(Seconds(1.5), Bytes(kBannerHead.begin() + 5, kBannerHead.end()));
    EXPECT_EQ(engine.ReadUntilOneStr(*port, kBannerHead), 0);
    EXPECT_TRUE(Near(Elapsed(), 1.0)); // the empty read ended the call after one read timeout
    EXPECT_EQ(engine.ReadUntilOneStr(*port, kBannerHead), 1);
}

// The third byte reaches the size limit, so 0 is returned at once and the fourth byte stays
// waiting.
TEST_F(EngineTest, SizeLimitEndsTheCallWithoutWaiting) {
    port->SetTimeout(Seconds(1));
    port->Reply({1, 2, 3, 4});
    EXPECT_EQ(engine.ReadUntilMuxStrRetType(*port, kBannerHead, Answer(0xC1), 3), 0);
    EXPECT_EQ(engine.recvbuf, (Bytes{1, 2, 3}));
    EXPECT_TRUE(Near(Elapsed(), 0));
}

TEST_F(EngineTest, SilentPortEndsAfterOneReadTimeout) {
    port->SetTimeout(Seconds(2));
    EXPECT_EQ(engine.ReadUntilMuxStrRetType(*port, kBannerHead, Answer(0xC1)), 0);
    EXPECT_TRUE(Near(Elapsed(), 2.0));
}

// {8,9} and {9} both end at byte 9; the terminator is tested first, so the result is 1.
TEST_F(EngineTest, FirstPatternWinsWhenBothEndTogether) {
    port->SetTimeout(Seconds(1));
    port->Reply({7, 8, 9});
    EXPECT_EQ(engine.ReadUntilMuxStrRetType(*port, {8, 9}, {9}), 1);
}

TEST_F(EngineTest, StreamWithoutPatternEndsAtTheDeadline) {
    port->SetTimeout(Seconds(1));
    // Twelve bytes a quarter second apart, more than one call can take.
    for (int i = 0; i < 12; ++i) port->ReplyAt(Seconds(0.25 * i), {0x11});
    EXPECT_EQ(engine.ReadUntilOneStr(*port, kBannerHead), 0);
    // The deadline is tested after each byte: the call ends at the first
    // byte past one second.
    EXPECT_EQ(engine.recvbuf.size(), 6u);
    // The byte at 1.0 s is not past the deadline, since the test is strictly greater; the byte at
    // 1.25 s ends the call.
    EXPECT_TRUE(Near(Elapsed(), 1.25));
}

} // namespace
} // namespace RomProbeTest
