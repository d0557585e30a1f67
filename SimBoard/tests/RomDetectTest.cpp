// The boot ROM's start-up and detection answers, written from the detection
// exchange: banner, probe answers, establishment, lost input while booting.
#include "BoardHarness.h"

namespace SimBoardTest {
namespace {

const Bytes kPair = Hex("00d3022b 00d3022b");
const Bytes kEstab = Hex("00d3022b 01048100 0000");

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Probe(std::uint8_t test) {
    Bytes b = Hex("00d3022b 00d302");
    b.push_back(test);
    return b;
}
Bytes ProbeAnswer(std::uint8_t test) {
    Bytes b = Hex("00d3022b 066f6b21 01");
    b.push_back(test);
    return b;
}

// A board with detection on and a clock the test moves.
struct DetectHarness : Harness {
    explicit DetectHarness(std::vector<std::string> faults = {}, std::chrono::milliseconds boot = {})
        : Harness(std::move(faults)) {
        board.EnableDetect({.boot = boot, .now = [this] { return now; }});
    }
    RomDetect::Clock::time_point now{};
};

TEST(RomDetect, BannerAtPowerUpThenProbesAnsweredWithTheirTestByte) {
    DetectHarness h;
    EXPECT_EQ(h.link.out, Hex("5e626f6f742e726f6d012776 09000100 27215c6e"));
    EXPECT_EQ(h.Send(Probe(0xC1)), ProbeAnswer(0xC1));
    EXPECT_EQ(h.Send(Probe(0xFF)), ProbeAnswer(0xFF));
    ASSERT_EQ(h.Events("probe").size(), 2u);
    EXPECT_EQ(h.Events("probe")[1]["test"], 0xFF);
    EXPECT_TRUE(h.ViolationKinds().empty());
}

TEST(RomDetect, PreamblePairIsEchoedUntilAProbeWasAnsweredThenEstablishes) {
    DetectHarness h;
    EXPECT_EQ(h.Send(kPair), Hex("00d3022b"));
    h.Send(Probe(0xC1));
    EXPECT_EQ(h.Send(kPair), kEstab);
    EXPECT_EQ(h.Send(kPair), kEstab);
    h.board.PowerCycle();
    EXPECT_EQ(h.Send(kPair), Cat(DetectBanner(), Hex("00d3022b"))); // a reset forgets it
}

TEST(RomDetect, ProbeArrivingInPiecesIsAnsweredOnceWhole) {
    DetectHarness h;
    const Bytes probe = Probe(0xC7);
    EXPECT_TRUE(h.Send(Bytes(probe.begin(), probe.begin() + 3)).empty());
    EXPECT_TRUE(h.board.Pending());
    EXPECT_EQ(h.Send(Bytes(probe.begin() + 3, probe.end())), ProbeAnswer(0xC7));
    // Bytes that only looked like a probe's start reach the frame reader.
    h.Send(Hex("00d302"));
    h.board.QuietGap();
    EXPECT_FALSE(h.board.Pending());
    EXPECT_EQ(h.ViolationKinds(), std::vector<std::string>{"truncated-frame"});
}

TEST(RomDetect, InputIsLostWhileBootingAndTheBannerFollows) {
    DetectHarness h({}, std::chrono::milliseconds(1500));
    EXPECT_TRUE(h.link.out.empty());
    EXPECT_EQ(h.board.WakeAt(), h.now + std::chrono::milliseconds(1500));
    EXPECT_TRUE(h.Send(Probe(0xC1)).empty());
    EXPECT_EQ(h.Events("lost").size(), 1u);
    h.now += std::chrono::milliseconds(1500);
    h.board.Tick();
    EXPECT_EQ(h.link.out, DetectBanner());
    EXPECT_FALSE(h.board.WakeAt());
    EXPECT_EQ(h.Send(Probe(0xC2)), ProbeAnswer(0xC2));
}

TEST(RomDetect, FaultRulesShapeProbeAnswers) {
    DetectHarness late({"delay:probe:*:30"});
    EXPECT_EQ(late.Send(Probe(0xC1)), ProbeAnswer(0xC1));
    EXPECT_EQ(late.link.pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(30)});

    DetectHarness markers({"reset:probe:1+", "drop:probe:3"});
    EXPECT_EQ(markers.Send(Probe(0xC1)), Hex("2b02d3ee"));
    EXPECT_EQ(markers.Send(Probe(0xC2)), Hex("2b02d3ee"));
    EXPECT_TRUE(markers.Send(Probe(0xC3)).empty());
    // "any" counts command frames only.
    EXPECT_THROW(FaultRule::Parse("drop:probes:1"), std::invalid_argument);
}

// Late answers by order, not by time: probe n is answered once probe n+2 is
// in, so the host always has later probes out when an answer comes.
TEST(RomDetect, AfterFaultAnswersEachProbeTwoProbesLate) {
    DetectHarness h({"after:probe:*:2"});
    EXPECT_TRUE(h.Send(Probe(0xC1)).empty());
    EXPECT_TRUE(h.Send(Probe(0xC2)).empty());
    EXPECT_EQ(h.Send(Probe(0xC3)), ProbeAnswer(0xC1));
    EXPECT_EQ(h.Send(Probe(0xC4)), ProbeAnswer(0xC2));
    // Preamble pairs do not count: they are answered at once.
    EXPECT_EQ(h.Send(kPair), kEstab);
    EXPECT_EQ(h.Send(Cat(Probe(0xC5), Probe(0xC6))), Cat(ProbeAnswer(0xC3), ProbeAnswer(0xC4)));
}

TEST(RomDetect, OffUnlessEnabled) {
    Harness h;
    EXPECT_TRUE(h.link.out.empty());
    EXPECT_TRUE(h.Send(Probe(0xC1)).empty() || h.Events("probe").empty());
    EXPECT_TRUE(h.Events("probe").empty());
    EXPECT_FALSE(h.board.WakeAt());
}

} // namespace
} // namespace SimBoardTest
