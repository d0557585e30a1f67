// The sliding search window of preempt detection.
#include "ProbeFixture.h"
#include "SharedDefs/ErrorCodes.h"
#include "StreamPort.h"

namespace RomProbeTest {
namespace {

using namespace SharedDefs;

// A 10 ms read timeout lets each read of an empty script return after one short wait of the manual
// clock.
class SearchWindow : public ProbeLine {
protected:
    SearchWindow() { port->SetTimeout(Seconds(0.01)); }
};

TEST_F(SearchWindow, WorkedExample) {
    // Message tracing must be on for the miss and success lines and the TracePrmtBuf dumps to be
    // logged.
    RomProbe::Trace().TraceMsgEnable = 1;
    engine.testbyte_seq = 0xC1;

    // Three bytes followed by silence: the ten-byte window is not full, so nothing is compared and
    // the call fails with all three bytes kept.
    port->Reply({0xAA, 0xBB, 0xCC});
    EXPECT_EQ(engine.ReadUntilSChkWithTB(args, *port), BootSyncDetFailErr);
    EXPECT_TRUE(logs.Contains("ReadUntilSChkWithTB rd break, add cnt=3"));
    EXPECT_EQ(engine.prmt_curpos, 3u);
    EXPECT_EQ(engine.prmt_curlen, 3u);
    EXPECT_EQ(engine.prmt_headpos, 0u);

    logs.clear();
    // After seven of these bytes the window holds aa bb cc 00 d3 02 2b 06 6f 6b, so the first full
    // check misses both patterns; the last three bytes 21 01 c1 complete the answer.
    port->Reply(Answer(0xC1));
    EXPECT_EQ(engine.ReadUntilSChkWithTB(args, *port), 0);
    const std::string text = logs.Text();
    const std::string firstFull = "[RomProbe]    ReadUntilSChkWithTB miss prmt, [0]=aa [0]=0 \n"
                                  "[RomProbe]    TracePrmtBuf order aabbcc00d3022b066f6b\n"
                                  "[RomProbe]    ReadUntilSChkWithTB miss est, [0]=aa [0]=0 \n"
                                  "[RomProbe]    TracePrmtBuf order aabbcc00d3022b066f6b\n";
    EXPECT_NE(text.find(firstFull), std::string::npos) << text;
    EXPECT_NE(text.find("[RomProbe]    ReadUntilSChkWithTB success prmt\n"
                        "[RomProbe]    TracePrmtBuf byte seq 0xc1\n"
                        "[RomProbe]    TracePrmtBuf 00d3022b066f6b2101c1\n"),
              std::string::npos)
        << text;
    // The buffer is circular: the three newest bytes overwrote slots 0 to 2, so headpos 3 marks
    // the oldest byte and slot (3 + 9) % 10 = 2 holds the newest, 0xC1.
    EXPECT_EQ(engine.prmt_recvbuf, (Bytes{0x21, 0x01, 0xC1, 0x00, 0xD3, 0x02, 0x2B, 0x06, 0x6F, 0x6B}));
    EXPECT_EQ(engine.prmt_curpos, 3u);
    EXPECT_EQ(engine.prmt_headpos, 3u);
    EXPECT_EQ(engine.prmt_curlen, 10u);
    EXPECT_EQ(engine.prmt_recvbuf[(engine.prmt_headpos + 9) % 10], 0xC1);
}

TEST_F(SearchWindow, AnswerMatches) {
    // The fourth byte of the established pattern may be anything, but a changed tenth byte is a
    // miss.
    Bytes establishedAnyFourth = kEstablished;
    establishedAnyFourth[3] = 0x00;
    Bytes establishedOtherTenth = kEstablished;
    establishedOtherTenth[9] = 0x42;
    const Bytes answer = Answer(0xC1);
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"idle answer, tenth byte not compared", Answer(0x33), 0, "ReadUntilSChkWithTB success prmt"},
        {"established answer", kEstablished, 0, "ReadUntilSChkWithTB success est "},
        {"established, fourth byte not compared", establishedAnyFourth, 0, "ReadUntilSChkWithTB success est "},
        {"established, other tenth byte", establishedOtherTenth, 0, "ReadUntilSChkWithTB miss est, [9]=42 [9]=0 "},
        {"nine bytes never fill a fresh window", Bytes(answer.begin(), answer.begin() + 9),
         BootSyncDetFailErr, "ReadUntilSChkWithTB rd break, add cnt=9"},
    };
    // Each case has its own clock, port and engine so that window contents and counters start
    // empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RomProbe::Trace().TraceMsgEnable = 1;
        TestSupport::ManualClock clk;
        TestSupport::ScriptedPort p(clk);
        p.Open();
        p.SetTimeout(Seconds(0.01));
        p.Reply(c.bytes);
        RomProbe::RomProbeCls e("RomProbe", clk);
        logs.clear();
        EXPECT_EQ(e.ReadUntilSChkWithTB(args, p), c.result);
        EXPECT_TRUE(logs.Contains(c.line)) << logs.Text();
        // A window never reports both an idle answer and an established one.
        EXPECT_EQ(logs.Contains("success prmt") && logs.Contains("success est"), false);
    }
}

TEST_F(SearchWindow, NothingWithinTheReadTimeoutLeavesTheWindow) {
    // A sentinel in slot 4 shows a silent read writes nothing into the buffer and leaves curlen at
    // 0 after one 10 ms timeout.
    engine.prmt_recvbuf[4] = 0x99;
    EXPECT_EQ(engine.ReadUntilSChkWithTB(args, *port), BootSyncDetFailErr);
    EXPECT_TRUE(Near(Elapsed(), 0.01));
    EXPECT_EQ(engine.prmt_recvbuf[4], 0x99);
    EXPECT_EQ(engine.prmt_curlen, 0u);
}

TEST_F(SearchWindow, MarkersCountAcrossCallsAndInAWindowNotYetFull) {
    // globalresetcnt carries across calls and counts markers even before the window is full: 1,
    // then 3 more with a stray byte between them, and the fifth marker returns DownloadBreakError
    // at once, leaving 0x55 unread.
    port->Reply(kMarker);
    EXPECT_EQ(engine.ReadUntilSChkWithTB(args, *port), BootSyncDetFailErr);
    EXPECT_EQ(engine.globalresetcnt, 1);
    port->Reply(Cat(Cat(kMarker, {0x00}), Cat(kMarker, kMarker)));
    EXPECT_EQ(engine.ReadUntilSChkWithTB(args, *port), BootSyncDetFailErr);
    EXPECT_EQ(engine.globalresetcnt, 4);
    port->Reply(Cat(kMarker, {0x55}));
    EXPECT_EQ(engine.ReadUntilSChkWithTB(args, *port), DownloadBreakError);
    EXPECT_EQ(port->InWaiting(), 1u); // ended right after the marker's last byte
    EXPECT_TRUE(logs.Contains("GlobalReset"));
}

TEST_F(SearchWindow, SteadyStreamGivesUpAfterTwoWholeSeconds) {
    TestSupport::ManualClock clk;
    // One byte every 125 ms and never a match: the search must give up at exactly 2.0 s, after 16
    // bytes.
    StreamPort stream(clk, {0x11, 0x22, 0x33}, Seconds(0.125));
    RomProbe::RomProbeCls e("RomProbe", clk);
    EXPECT_EQ(e.ReadUntilSChkWithTB(args, stream), BootSyncDetFailErr);
    EXPECT_EQ(clk.Now(), Seconds(2.0));
    EXPECT_TRUE(logs.Contains("ReadUntilSChkWithTB search timeout"));
}

TEST_F(SearchWindow, ReplaceOutsideTheWindowChangesNothing) {
    // Only positions 0 to 9 can be replaced; position 10 is refused and leaves the buffer all
    // zero.
    EXPECT_EQ(engine.ReplacePrmtBuf(10, 0x77), BootSyncDetFailErr);
    EXPECT_EQ(engine.prmt_recvbuf, Bytes(10, 0));
    EXPECT_EQ(engine.ReplacePrmtBuf(9, 0x77), 0);
    EXPECT_EQ(engine.prmt_recvbuf[9], 0x77);
}

} // namespace
} // namespace RomProbeTest
