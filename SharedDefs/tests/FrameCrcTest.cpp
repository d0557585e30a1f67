// The frame checks: CRC-8 of the length, the length word, zlib's CRC-32 and
// the command frame's trailer.
#include "SharedDefs/FrameCrc.h"

#include <gtest/gtest.h>

#include <string_view>

#include "SharedDefs/Bytes.h"

using namespace SharedDefs;

namespace {

Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes WordLe(std::uint32_t word) {
    Bytes out;
    PutLe32(out, word);
    return out;
}

} // namespace

TEST(FrameCrc, Crc8KnownValues) {
    EXPECT_EQ(crc8(Bytes{}), 0x00);
    EXPECT_EQ(crc8(Bytes{0, 0, 0}), 0x00);
    EXPECT_EQ(crc8(Of("abc")), 0x42);
    EXPECT_EQ(crc8(Of("123456789")), 0xA1);
}

TEST(FrameCrc, LengthWordOnTheWire) {
    const struct {
        std::uint64_t len;
        Bytes wire;
    } cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00}},
        {4, {0x04, 0x00, 0x00, 0x9E}},
        {0x12345, {0x45, 0x23, 0x01, 0xCE}},
        {0x800, {0x00, 0x08, 0x00, 0x76}},
        {(1ull << 24) + 4, {0x04, 0x00, 0x00, 0x9E}}, // bits above 23 are dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.len);
        EXPECT_EQ(WordLe(CalLenWithCrc8(c.len)), c.wire);
    }
}

TEST(FrameCrc, Crc32AsZlibDefinesIt) {
    EXPECT_EQ(crc32(Bytes{}), 0u);
    EXPECT_EQ(crc32(Of("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32(Of("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
    // Chained over pieces, as the frame trailer is computed.
    const Bytes all = Of("123456789");
    const std::span<const std::uint8_t> s(all);
    EXPECT_EQ(crc32(s.subspan(7), crc32(s.subspan(4, 3), crc32(s.first(4)))), 0xCBF43926u);
}

TEST(FrameCrc, CommandTrailerCountsTheLengthCrcAsZero) {
    // A frame of 8 data bytes: its length word carries CRC-8 0x25 in byte 7.
    const Bytes frame{0x21, 0x05, 0x4C, 0xB3, 0x08, 0x00, 0x00, 0x25, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(WordLe(CalCrcWithOutCrc8(frame)), (Bytes{0x4A, 0xFC, 0x1A, 0x4B}));
    Bytes zeroed = frame;
    zeroed[7] = 0;
    EXPECT_EQ(CalCrcWithOutCrc8(frame), crc32(zeroed));
    // A header alone, and a header cut short: the zero byte still stands for byte 7.
    EXPECT_EQ(CalCrcWithOutCrc8(std::span(frame).first(8)), crc32(std::span(zeroed).first(8)));
    EXPECT_EQ(CalCrcWithOutCrc8(std::span(frame).first(5)),
              crc32(Bytes{0x21, 0x05, 0x4C, 0xB3, 0x08, 0x00}));
}
