/*
 * Tests FrameReader, which cuts a byte stream into preambles, frames, garbage and truncated
 * leftovers for the framing chosen with SetFraming. Each frame carries a Flaw such as a bad CRC or
 * the wrong framing. Feed adds bytes, Next yields each item as soon as it is complete, and
 * QuietGap flushes what is still unfinished. The Read helper feeds the same input in pieces of
 * several sizes, so every result must come out the same however the stream is split.
 */
#include <gtest/gtest.h>

#include "BoardHarness.h"
#include "SimBoard/BoardCrc.h"
#include "SimBoard/FrameReader.h"

namespace SimBoardTest {
namespace {

using Kind = ReaderItem::Kind;

// Only kind and flaw are compared, so cases need not spell out frame contents.
struct Seen {
    Kind kind;
    Flaw flaw = Flaw::None;
    bool operator==(const Seen&) const = default;
};

// Everything the reader makes of `in`, fed in pieces of `piece` bytes, then a
// quiet gap.
std::vector<Seen> Read(Framing framing, const Bytes& in, std::size_t piece) {
    FrameReader r;
    r.SetFraming(framing);
    std::vector<Seen> seen;
    for (std::size_t at = 0; at < in.size(); at += piece) {
        // The last piece may be shorter than piece.
        r.Feed(std::span<const std::uint8_t>(in).subspan(at, std::min(piece, in.size() - at)));
        while (auto item = r.Next()) seen.push_back({item->kind, item->flaw});
    }
    while (auto item = r.QuietGap()) seen.push_back({item->kind, item->flaw});
    // After the quiet gap no bytes may be left waiting in the reader.
    EXPECT_FALSE(r.Pending());
    return seen;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(FrameReader, CutsTheStream) {
    const Bytes romVersion = Hex("20 00 CD 32 00 00 00 00");
    const Bytes agentVersion = Hex("20 00 CD 32 00 00 00 00 B3 5B C3 EA");
    const Bytes romData = Hex("32 00 CD 32 04 00 00 00 01 02 03 04 3F 01 00 00");
    const Bytes romDataBadSum = Hex("32 00 CD 32 04 00 00 00 01 02 03 04 3F 01 00 01");
    const Bytes agentData = Hex("32 05 CD 32 04 00 00 9E 01 02 03 04 D8 85 24 6C");
    // The tool's own fault-injection frames.
    const Bytes idFF = Hex("32 05 FF 32 04 00 00 9E 01 02 03 04 DD D7 22 00");
    const Bytes lenCrcAA = Hex("32 05 CD 32 04 00 00 AA 15 D5 07 09");
    const Bytes fcsBad = Hex("32 05 CD 32 04 00 00 9E 01 02 03 04 CC DD EE FF");
    const Bytes romPre = Hex("00 D3 02 2B");
    const Bytes agentPre = Hex("AA D3 02 2B");
    // Shorthand for items that carry no flaw.
    const Seen pre{Kind::Preamble}, frame{Kind::Frame}, garbage{Kind::Garbage}, truncated{Kind::Truncated};

    struct Case {
        const char* what;
        Framing framing;
        Bytes in;
        std::vector<Seen> out;
        // Told only when it arrives in one piece: its CRC-32 must be there
        // when the header is read.
        bool onePiece = false;
    };
    // Notes: the frame after lenCrcAA produces nothing of its own, because everything up to the
    // quiet gap is dropped. A wrong id byte still reads as a whole frame without a flaw. "garbage
    // before a frame" shows noise reported as one Garbage item before the frame.
    const Case cases[] = {
        {"preamble pair and frames", Framing::Rom, Cat({romPre, romPre, romVersion, romData}), {pre, pre, frame, frame}},
        {"agent preamble and frame", Framing::Agent, Cat({agentPre, agentPre, agentData}), {pre, pre, frame}},
        {"bad additive checksum", Framing::Rom, romDataBadSum, {{Kind::Frame, Flaw::BadCrc}}},
        {"wrong id byte is still a frame", Framing::Agent, idFF, {frame}},
        {"bad length CRC drops to the quiet gap", Framing::Agent, Cat({lenCrcAA, agentData}), {{Kind::Frame, Flaw::BadLenCrc}}},
        {"bad CRC-32", Framing::Agent, fcsBad, {{Kind::Frame, Flaw::BadCrc}}},
        {"agent frame to the boot ROM", Framing::Rom, agentData, {{Kind::Frame, Flaw::WrongFraming}}},
        {"length-0 agent frame to the boot ROM", Framing::Rom, agentVersion, {{Kind::Frame, Flaw::WrongFraming}}, true},
        {"boot ROM frame to the agent", Framing::Agent, romData, {{Kind::Frame, Flaw::WrongFraming}}},
        {"length-0 boot ROM frame to the agent", Framing::Agent, romVersion, {{Kind::Frame, Flaw::WrongFraming}}},
        {"garbage before a frame", Framing::Rom, Cat({Hex("11 22 00 D3 02 C1"), romVersion}), {garbage, frame}},
        {"frame cut short", Framing::Rom, Bytes(romData.begin(), romData.end() - 2), {truncated}},
        {"preamble cut short", Framing::Rom, Hex("00 D3 02"), {truncated}},
    };
    for (const auto& c : cases) {
        // Byte by byte, in pieces of 5, and all at once.
        for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
            // Skips the piece sizes that would split a onePiece case.
            if (c.onePiece && piece < c.in.size()) continue;
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(Read(c.framing, c.in, piece), c.out);
        }
    }
}

TEST(FrameReader, AbsurdBootRomLengthIsGarbage) {
    // Its bytes are skipped one by one; the 32 in it looks like a data block
    // that never completes.
    Bytes in = Hex("31 00 CD 32 00 00 00 40");
    // Stepping over the bytes gives a Garbage item, and what is left at the quiet gap is a
    // Truncated one.
    EXPECT_EQ(Read(Framing::Rom, in, 100), (std::vector<Seen>{{Kind::Garbage}, {Kind::Truncated}}));
}

TEST(FrameReader, LongGarbageToldInParts) {
    const Bytes noise(10000, 0x11);
    // 10000 bytes of noise come out as three Garbage items, not one.
    EXPECT_EQ(Read(Framing::Rom, noise, 10000), (std::vector<Seen>{{Kind::Garbage}, {Kind::Garbage}, {Kind::Garbage}}));
}

TEST(FrameReader, FrameFieldsAsSent) {
    FrameReader r;
    r.SetFraming(Framing::Agent);
    // Sequence 7 with a 300-byte payload, so the length field needs more than one byte.
    const Bytes wire = EncodeHostFrame(Framing::Agent, Cmd::Data, 7, Pattern(300));
    r.Feed(wire);
    auto item = r.Next();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->frame.length, 300u);
    EXPECT_EQ(item->frame.data, Pattern(300));
    // raw is the exact wire bytes, header and checksum included.
    EXPECT_EQ(item->frame.raw, wire);
    EXPECT_EQ(item->frame.framing, Framing::Agent);
}

} // namespace
} // namespace SimBoardTest
