/*
 * Checks Crc8 and Crc32 against fixed values, including empty input and Crc32 continued from an
 * earlier result, and LenWord against fixed length words.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "SimBoard/BoardCrc.h"

namespace {

std::span<const std::uint8_t> Ascii(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(BoardCrc, CheckValues) {
    EXPECT_EQ(SimBoard::Crc8(Ascii("123456789")), 0xA1);
    EXPECT_EQ(SimBoard::Crc8(Ascii("abc")), 0x42);
    EXPECT_EQ(SimBoard::Crc8({}), 0x00);
    // 0xCBF43926 is the usual CRC-32 check value for "123456789".
    EXPECT_EQ(SimBoard::Crc32(Ascii("123456789")), 0xCBF43926u);
    EXPECT_EQ(SimBoard::Crc32({}), 0u);
    // Fed in pieces it gives the whole's value.
    EXPECT_EQ(SimBoard::Crc32(Ascii("6789"), SimBoard::Crc32(Ascii("12345"))), 0xCBF43926u);
}

TEST(BoardCrc, LengthWords) {
    struct Case {
        std::uint32_t len;
        std::uint32_t word;
    };
    // The last case gives the same word as length 4, so bits above the low 24 do not affect
    // LenWord.
    for (const Case& c : {Case{0, 0}, Case{4, 0x9E000004}, Case{0x12345, 0xCE012345}, Case{0x800, 0x76000800},
                          Case{(1u << 24) + 4, 0x9E000004}})
        EXPECT_EQ(SimBoard::LenWord(c.len), c.word) << c.len;
}

} // namespace
