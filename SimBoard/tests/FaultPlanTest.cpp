/*
 * Tests the fault rules that shape what the simulated board answers. FaultRule::Parse reads text
 * of the form kind:[framing.]command:occurrence[+ or *]:arg and throws std::invalid_argument on
 * anything malformed. FaultPlan counts the frames of each command and framing, and Match reports
 * which rules fire for the current one. A Harness built from rule strings applies those faults to
 * the board's answers: it drops, cuts, corrupts, delays, NACKs, holds or parks them. The "fault",
 * "held" and "released" events record what happened.
 */
#include <gtest/gtest.h>

#include "BoardHarness.h"

namespace SimBoardTest {
namespace {

TEST(FaultPlan, ParsesRules) {
    // "agent." limits the rule to agent-framed frames, "3+" means the third occurrence and every
    // later one, and the last field is the argument.
    const FaultRule r = FaultRule::Parse("nack:agent.data:3+:0x9c");
    EXPECT_EQ(r.kind, FaultKind::Nack);
    EXPECT_EQ(r.command, "data");
    EXPECT_EQ(r.framing, Framing::Agent);
    EXPECT_EQ(r.first, 3u);
    EXPECT_TRUE(r.andLater);
    EXPECT_EQ(r.arg, 0x9Cu);
    // The ids argument is read as hex even without a 0x prefix; "*" stands for any occurrence.
    EXPECT_EQ(FaultRule::Parse("ids:done:*:4cb3").arg, 0x4CB3u);
    EXPECT_EQ(FaultRule::Parse("grant:datahead:1:0").arg, 0u);
    EXPECT_EQ(FaultRule::Parse("hold:agent.data:1").kind, FaultKind::Hold);
    EXPECT_EQ(FaultRule::Parse("after:probe:*:2").arg, 2u);

    // Rejected: a missing, zero, non-numeric or "1+2" occurrence; a drop or hold with an argument;
    // nack or after without one; an after count of 0; an unknown kind, command or framing prefix;
    // a 3-digit id; a negative delay.
    for (const char* bad : {"drop:data", "drop:data:0", "drop:data:x", "drop:data:1:5", "nack:data:1", "fly:data:1",
                            "drop:dance:1", "ids:done:1:4cb", "delay:data:1:-5", "drop:data:1+2", "drop:ram.data:1",
                            "hold:data:1:5", "after:data:1", "after:data:1:0"})
        EXPECT_THROW(FaultRule::Parse(bad), std::invalid_argument) << bad;
}

TEST(FaultPlan, CountsOccurrences) {
    FaultPlan plan;
    plan.Add(FaultRule::Parse("drop:data:2"));
    plan.Add(FaultRule::Parse("badcrc:agent.data:2+"));
    plan.Add(FaultRule::Parse("delay:any:*:5"));
    std::vector<std::size_t> fired;
    // The first two calls are boot ROM data blocks and the last two are agent ones. The drop fires
    // on data #2, the badcrc on agent data #2 (call 4), and the delay on every call, giving 1, 2,
    // 1, 2.
    for (int i = 0; i < 4; ++i) fired.push_back(plan.Match("data", i < 2 ? Framing::Rom : Framing::Agent).fired.size());
    // drop on the 2nd data block; badcrc on the 2nd agent one; delay on all.
    EXPECT_EQ(fired, (std::vector<std::size_t>{1, 2, 1, 2}));
    // The delay rule's "any" does not cover preambles.
    EXPECT_TRUE(plan.Match("preamble", Framing::Rom).fired.empty());
}

// Each knob on the third data block of a transfer: the blocks before and
// after are untouched, and the host's retry of the third is answered.
TEST(FaultPlan, KnobsShapeTheAnswer) {
    struct Case {
        const char* rule;
        Framing framing;
        // What the answer to the faulty block becomes, from the true one.
        std::function<Bytes(const Bytes&)> expect;
    };
    // The answer vanishes entirely.
    auto none = [](const Bytes&) { return Bytes{}; };
    const Case cases[] = {
        {"drop:data:3", Framing::Rom, none},
        {"vanish:data:3", Framing::Rom, none},
        {"reset:data:3", Framing::Rom, [](const Bytes&) { return Hex("2B02D3EE"); }},
        {"short:data:3:4", Framing::Agent, [](const Bytes& b) { return Bytes(b.begin(), b.begin() + 4); }},
        {"badcrc:data:3", Framing::Agent,
         [](const Bytes& b) {
             Bytes c = b;
             // Flips every bit of the last byte, which breaks the agent frame's CRC.
             c.back() ^= 0xFF;
             return c;
         }},
        {"delay:data:3:250", Framing::Rom, [](const Bytes& b) { return b; }},
        {"nack:data:3:0x9b", Framing::Agent,
         [](const Bytes&) {
             HostFrame f;
             f.command = Cmd::Data;
             // The NACK carries sequence 2, the faulty block's own sequence, not the sequence-3
             // acknowledgement.
             f.sequence = 2;
             return EncodeReply(MakeNack(f, 0x9B), Framing::Agent);
         }},
        {"ids:data:3:4cb3", Framing::Agent,
         [](const Bytes& b) {
             Reply r;
             // Keeps the true answer's command and sequence but swaps in the loader id pair.
             r.command = b[0];
             r.sequence = b[1];
             r.cid = kLoaderCid;
             r.ncid = kLoaderNcid;
             return EncodeReply(r, Framing::Agent);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        Harness h({c.rule}, c.framing);
        h.Frame(Cmd::GetVersion);
        h.Frame(Cmd::SelImage);
        h.Frame(Cmd::Verify);
        for (std::uint8_t seq = 0; seq < 4; ++seq) {
            // Announces the bytes still to come (400, 300, 200, 100); each block is 100 bytes with
            // sequence seq, so the true answer carries seq + 1.
            h.Frame(Cmd::DataHead, Le32(400 - 100u * seq));
            const Bytes answer = h.Frame(Cmd::Data, Pattern(100, seq), seq);
            const Bytes good = Expected(h, Cmd::Data, static_cast<std::uint8_t>(seq + 1));
            // After a vanish the board answers nothing more, so the loop stops.
            if (h.board.Gone()) break;
            EXPECT_EQ(answer, seq == 2 ? c.expect(good) : good) << int(seq);
            // The host's retry of the faulty block gets through.
            if (seq == 2) {
                EXPECT_EQ(h.Frame(Cmd::Data, Pattern(100, seq), seq), good);
            }
        }
        EXPECT_TRUE(h.ViolationKinds().empty());
        const auto faults = h.Events("fault");
        ASSERT_EQ(faults.size(), 1u);
        // The single fault fired on occurrence 3, that is the block with seq 2.
        EXPECT_EQ(faults[0]["occurrence"], 3);
        EXPECT_EQ(h.board.Gone(), std::string(c.rule).starts_with("vanish"));
        // link.pauses records each delay the link had to wait out; only the delay rule adds one.
        EXPECT_EQ(h.link.pauses.size(), std::string(c.rule).starts_with("delay") ? 1u : 0u);
    }
}

TEST(FaultPlan, KnobsOnSelectGrantAndPreamble) {
    // The preamble rules count preamble pairs: the first gets the "estab" answer, the second a
    // reset, and later pairs are echoed as usual.
    Harness h({"selid:selimage:1:0x444b4249", "grant:datahead:1:0", "estab:preamble:1", "reset:preamble:2"});
    EXPECT_EQ(h.Send(Hex("00D3022B00D3022B")), Hex("00D3022B0104810000 00"));
    EXPECT_EQ(h.Send(Hex("00D3022B00D3022B")), Hex("2B02D3EE"));
    EXPECT_EQ(h.Send(Hex("00D3022B00D3022B")), Hex("00D3022B"));
    h.Frame(Cmd::GetVersion);
    EXPECT_EQ(h.Frame(Cmd::SelImage), Expected(h, Cmd::SelImage, 0, Le32(0x444B4249)));
    h.Frame(Cmd::Verify);
    // The grant rule answers the first data header with a grant of 0; the second gets the usual
    // 0x1000.
    EXPECT_EQ(h.Frame(Cmd::DataHead, Le32(8)), Expected(h, Cmd::DataHead, 0, Le32(0)));
    EXPECT_EQ(h.Frame(Cmd::DataHead, Le32(8)), Expected(h, Cmd::DataHead, 0, Le32(0x1000)));
}

// A hold keeps the answer, and input behind it, until released; the answers
// then go out in the order the board gave them.
TEST(FaultPlan, HoldKeepsAnswerAndInputUntilReleased) {
    // Holds the answer to the second data block.
    Harness h({"hold:data:2"});
    h.Frame(Cmd::GetVersion);
    h.Frame(Cmd::SelImage);
    h.Frame(Cmd::Verify);
    h.Frame(Cmd::DataHead, Le32(200));
    // The first block is answered at once, before the hold fires.
    EXPECT_EQ(h.Frame(Cmd::Data, Pattern(100, 0), 0), Expected(h, Cmd::Data, 1));
    h.Frame(Cmd::DataHead, Le32(100));
    EXPECT_TRUE(h.Frame(Cmd::Data, Pattern(100, 1), 1).empty());
    EXPECT_TRUE(h.board.Holding());
    // The Done frame arrives behind the held answer and is not processed, so nothing lands yet.
    EXPECT_TRUE(h.Frame(Cmd::Done).empty()) << "input behind the hold waits";
    EXPECT_TRUE(h.Events("landed").empty());
    h.board.QuietGap();
    // A quiet gap does not release the hold.
    EXPECT_TRUE(h.link.out.empty());
    ASSERT_EQ(h.Events("held").size(), 1u);
    EXPECT_EQ(h.Events("held")[0]["cmd"], "data");

    h.board.Release();
    EXPECT_FALSE(h.board.Holding());
    Bytes both = Expected(h, Cmd::Data, 2);
    const Bytes done = Expected(h, Cmd::Done, 0);
    both.insert(both.end(), done.begin(), done.end());
    // On release, the held Data answer goes out first, then the Done answer that was waiting
    // behind it.
    EXPECT_EQ(h.link.out, both);
    ASSERT_EQ(h.Events("released").size(), 1u);
    // The "answers" field of the "released" event is 1 here.
    EXPECT_EQ(h.Events("released")[0]["answers"], 1);
    EXPECT_EQ(h.Events("landed").size(), 1u);
    EXPECT_TRUE(h.ViolationKinds().empty());

    h.link.out.clear();
    h.board.Release(); // nothing held: nothing happens
    EXPECT_TRUE(h.link.out.empty());
    EXPECT_EQ(h.Events("released").size(), 1u);
}

TEST(FaultPlan, PowerCycleDropsAHold) {
    Harness h({"hold:getversion:1"});
    EXPECT_TRUE(h.Frame(Cmd::GetVersion).empty());
    h.board.PowerCycle();
    EXPECT_FALSE(h.board.Holding());
    // A power cycle drops the hold, so the next GetVersion gets its 18-byte boot ROM answer at
    // once.
    EXPECT_EQ(h.Frame(Cmd::GetVersion).size(), 18u);
    h.board.Release();
    // Releasing after the power cycle finds nothing held and logs no "released" event.
    EXPECT_TRUE(h.Events("released").empty());
}

// An after fault parks an answer until later frames of its command arrive;
// other commands do not count.
TEST(FaultPlan, AfterSendsTheAnswerOnceLaterFramesArrived) {
    // Parks the answer to the first GetVersion until 2 more GetVersion frames have arrived.
    Harness h({"after:getversion:1:2"});
    const Bytes version = h.Frame(Cmd::GetVersion);
    EXPECT_TRUE(version.empty());
    // A SelImage answer goes out normally and does not count toward the two frames.
    EXPECT_EQ(h.Frame(Cmd::SelImage).size(), 10u);
    const Bytes second = h.Frame(Cmd::GetVersion);
    EXPECT_EQ(second.size(), 18u) << "the second is answered at once";
    const Bytes third = h.Frame(Cmd::GetVersion);
    // The parked 18-byte answer leaves together with the third GetVersion's answer, 36 bytes in
    // all.
    ASSERT_EQ(third.size(), 36u) << "the first answer, then the third's";
    // GetVersion answers are identical, so the parked first answer equals the second.
    EXPECT_EQ(Bytes(third.begin(), third.begin() + 18), second);
    EXPECT_TRUE(h.ViolationKinds().empty());
}

} // namespace
} // namespace SimBoardTest
