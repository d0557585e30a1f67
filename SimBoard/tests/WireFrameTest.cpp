/*
 * Checks the board's wire format against fixed byte strings. Each host frame in the table is
 * encoded and compared byte for byte, then fed to a fresh FrameReader, which must give back one
 * unflawed frame with the same fields and nothing left over. Replies are checked in both framings,
 * including the agent framing's trailing CRC32, and so are the command-name and id-text
 * conversions.
 */
#include <gtest/gtest.h>

#include "BoardHarness.h"
#include "SimBoard/BoardCrc.h"
#include "SimBoard/FrameReader.h"

namespace SimBoardTest {
namespace {

// One table row: the framing, command, sequence, cid and ncid to encode, the data as hex text, and
// the exact wire bytes expected as hex text with spaces.
struct FrameCase {
    Framing framing;
    std::uint8_t cmd, seq, cid, ncid;
    const char* data;
    const char* wire;
};

// Frames as the tool must send them, byte for byte.
const FrameCase kFrames[] = {
    {Framing::Rom, Cmd::GetVersion, 0, kCid, kNcid, "", "20 00 CD 32 00 00 00 00"},
    {Framing::Agent, Cmd::GetVersion, 0, kCid, kNcid, "", "20 00 CD 32 00 00 00 00 B3 5B C3 EA"},
    {Framing::Rom, Cmd::DataHead, 0, kCid, kNcid, "45230100", "31 00 CD 32 04 00 00 00 45 23 01 00"},
    {Framing::Agent, Cmd::DataHead, 0, kCid, kNcid, "45230100", "31 00 CD 32 04 00 00 9E 45 23 01 00 4C BE 4F 72"},
    {Framing::Rom, Cmd::Data, 0, kCid, kNcid, "01020304", "32 00 CD 32 04 00 00 00 01 02 03 04 3F 01 00 00"},
    {Framing::Agent, Cmd::Data, 5, kCid, kNcid, "01020304", "32 05 CD 32 04 00 00 9E 01 02 03 04 D8 85 24 6C"},
    {Framing::Agent, Cmd::Done, 0, kCid, kNcid, "", "3A 00 CD 32 00 00 00 00 50 76 B8 07"},
    // Loader frames share the agent framing.
    {Framing::Agent, 0x21, 5, kLoaderCid, kLoaderNcid, "0102030405060708",
     "21 05 4C B3 08 00 00 25 01 02 03 04 05 06 07 08 4A FC 1A 4B"},
    {Framing::Agent, 0x44, 0, kLoaderCid, kLoaderNcid, "", "44 00 4C B3 00 00 00 00 AD AB 08 E7"},
};

TEST(WireFrame, HostFramesEncodeAndReadBack) {
    for (const auto& c : kFrames) {
        SCOPED_TRACE(c.wire);
        const Bytes data = Hex(c.data);
        const Bytes wire = Hex(c.wire);
        EXPECT_EQ(EncodeHostFrame(c.framing, c.cmd, c.seq, data, c.cid, c.ncid), wire);

        // A new reader for each case keeps bytes from an earlier case out of this one, and the
        // framing is set before feeding because the two framings read different lengths from the
        // same bytes.
        FrameReader reader;
        reader.SetFraming(c.framing);
        reader.Feed(wire);
        auto item = reader.Next();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->kind, ReaderItem::Kind::Frame);
        EXPECT_EQ(item->flaw, Flaw::None);
        EXPECT_EQ(item->frame.command, c.cmd);
        EXPECT_EQ(item->frame.sequence, c.seq);
        EXPECT_EQ(item->frame.cid, c.cid);
        EXPECT_EQ(item->frame.data, data);
        // Nothing pending means the reader used every fed byte for the one frame, so the wire text
        // has no stray bytes.
        EXPECT_FALSE(reader.Pending());
    }
}

TEST(WireFrame, RepliesInBothFramings) {
    HostFrame data;
    data.command = Cmd::Data;
    // With sequence 0xFF the reply's second byte must be 0x00, the wrap case.
    data.sequence = 0xFF;
    // A data block's answer carries the next sequence, wrapping at 256.
    EXPECT_EQ(EncodeReply(MakeReply(data, kAck), Framing::Rom), Hex("32 00 CD 32 00 00"));
    // In the agent framing the nack is 14 bytes: ten bytes of reply, then a little-endian CRC32
    // over those ten, which the next check recomputes with Crc32.
    const Bytes nack = EncodeReply(MakeNack(data, NackCode::Crc), Framing::Agent);
    ASSERT_EQ(nack.size(), 14u);
    EXPECT_EQ(Bytes(nack.begin(), nack.begin() + 10), Hex("32 00 CD 32 01 04 9A 00 00 00"));
    EXPECT_EQ(SharedDefs::getint32(std::span<const std::uint8_t>(nack).subspan(10)),
              Crc32(std::span<const std::uint8_t>(nack).first(10)));

    HostFrame sel;
    sel.command = Cmd::SelImage;
    sel.sequence = 0;
    // A SelImage acknowledgement carries kHeaderId as four little-endian data bytes after the
    // six-byte ROM reply head.
    EXPECT_EQ(EncodeReply(MakeReply(sel, kAck, Le32(kHeaderId)), Framing::Rom), Hex("21 00 CD 32 00 04 48 4D 49 54"));
}

// CommandName falls back to "0x" plus hex for an unknown code, CommandCode gives an empty result
// for an unknown name, and IdText shows kHeaderId and 0x444B4249 as four letters but 1 as eight
// hex digits.
TEST(WireFrame, NamesAndIds) {
    EXPECT_EQ(CommandName(Cmd::DataHead), "datahead");
    EXPECT_EQ(CommandName(0x99), "0x99");
    EXPECT_EQ(CommandCode("done"), Cmd::Done);
    EXPECT_FALSE(CommandCode("dance"));
    EXPECT_EQ(IdText(kHeaderId), "TIMH");
    EXPECT_EQ(IdText(0x444B4249), "DKBI");
    EXPECT_EQ(IdText(0x00000001), "00000001");
}

} // namespace
} // namespace SimBoardTest
