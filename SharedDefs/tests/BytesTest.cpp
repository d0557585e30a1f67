// Byte strings: little-endian writers and readers, the hex rendering for logs.
#include "SharedDefs/Bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace SharedDefs;

TEST(Bytes, LittleEndianWriters) {
    Bytes out;
    PutLe16(out, 0xA400);
    PutLe32(out, 0x47505031);
    PutLe64(out, 0x0000000200000001ull);
    PutBytes(out, Bytes{0xEE});
    EXPECT_EQ(out, (Bytes{0x00, 0xA4, 0x31, 0x50, 0x50, 0x47, 1, 0, 0, 0, 2, 0, 0, 0, 0xEE}));
}

TEST(Bytes, UnsignedLittleEndianReaders) {
    EXPECT_EQ(getint16(Bytes{0x34, 0x12, 0x99}), 0x1234u);
    EXPECT_EQ(getint16(Bytes{0xFF, 0xFF}), 0xFFFFu);
    EXPECT_EQ(getint32(Bytes{0x78, 0x56, 0x34, 0x12}), 0x12345678u);
    EXPECT_EQ(getint32(Bytes{0xFF, 0xFF, 0xFF, 0xFF}), 4294967295u);
    EXPECT_EQ(getint32(Bytes{1, 0, 0, 0, 5}), 1u);
    EXPECT_EQ(getint64(Bytes{1, 0, 0, 0, 2, 0, 0, 0}), 1u + (2ull << 32));
    EXPECT_EQ(getint64(Bytes(8, 0xFF)), 0xFFFFFFFFFFFFFFFFull);
    // Writers and readers agree.
    Bytes out;
    PutLe64(out, 0x8877665544332211ull);
    EXPECT_EQ(getint64(out), 0x8877665544332211ull);
}

TEST(Bytes, ShortInputFails) {
    EXPECT_THROW(getint16(Bytes{1}), std::out_of_range);
    EXPECT_THROW(getint32(Bytes{1, 2, 3}), std::out_of_range);
    EXPECT_THROW(getint64(Bytes(7, 0)), std::out_of_range);
    EXPECT_THROW(getint32(Bytes{}), std::out_of_range);
}

TEST(Bytes, TransRendersEveryByteAsEscapedHex) {
    EXPECT_EQ(trans(Bytes{0x00, 0x1F, 0xA0}), "b'\\x00\\x1f\\xa0'");
    EXPECT_EQ(trans(Bytes{}), "b''");
    EXPECT_EQ(trans(Bytes(32, 0xFF)).size(), 131u);
    // Bytes held in a string (digests) render the same.
    EXPECT_EQ(trans(std::string_view("\x00\x1f\xa0", 3)), "b'\\x00\\x1f\\xa0'");
    EXPECT_EQ(trans(std::string_view("")), "b''");
    EXPECT_EQ(trans(std::string(32, '\xff')).size(), 131u);
}

TEST(Bytes, HexPairsToBytesTakesDigitPairsOnly) {
    const struct {
        const char* text;
        std::optional<Bytes> bytes;
        std::size_t badAt;
    } cases[] = {
        {"", Bytes{}, 0},
        {"00ff", Bytes{0x00, 0xFF}, 0},
        {"0aF1Bc", Bytes{0x0A, 0xF1, 0xBC}, 0},
        {"abc", std::nullopt, 2},  // a lone last digit
        {"zz00", std::nullopt, 0},
        {"000g", std::nullopt, 2},
        {"00 1", std::nullopt, 2}, // no blanks
        {"+1", std::nullopt, 0},   // no sign
        {"0x01", std::nullopt, 0}, // no prefix
        {"0g1", std::nullopt, 0},  // a bad pair before the odd end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t badAt = 99;
        EXPECT_EQ(HexPairsToBytes(c.text, &badAt), c.bytes);
        EXPECT_EQ(badAt, c.bytes ? 99u : c.badAt);
    }
    // Every byte value comes back from its rendering.
    Bytes all(256);
    for (int v = 0; v < 256; ++v) all[v] = static_cast<std::uint8_t>(v);
    EXPECT_EQ(HexPairsToBytes(HexLower(all)), all);
}

TEST(Bytes, HexLowerIsPlainDigits) {
    EXPECT_EQ(HexLower(Bytes{0x01, 0x02, 0xFF}), "0102ff");
    EXPECT_EQ(HexLower(Bytes{0x5A, 0x7A}), "5a7a");
    EXPECT_EQ(HexLower(Bytes{0x12, 0xAB}), "12ab"); // in the order given
    EXPECT_EQ(HexLower(Bytes{0x00, 0x0F}), "000f"); // leading zero digits kept
    EXPECT_EQ(HexLower(Bytes{}), "");
}
