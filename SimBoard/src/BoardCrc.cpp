/*
 * Checksums for the board's frames: a bitwise reflected CRC-8 starting at zero, a table-driven
 * CRC-32 that can be chained through its seed, and a length word that packs a 24-bit length with
 * its CRC-8 in the top byte.
 */
#include "SimBoard/BoardCrc.h"

#include <array>

namespace SimBoard {

std::uint8_t Crc8(std::span<const std::uint8_t> data) {
    std::uint8_t reg = 0;
    for (std::uint8_t b : data) {
        reg ^= b;
        // This is the reflected, right-shifting form with no final inversion, so an empty span
        // yields 0.
        for (int i = 0; i < 8; ++i) reg = (reg & 1) ? static_cast<std::uint8_t>((reg >> 1) ^ 0x8C) : reg >> 1;
    }
    return reg;
}

namespace {
std::array<std::uint32_t, 256> MakeCrc32Table() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}
} // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t seed) {
    // The table is built on the first call and reused after that.
    static const auto table = MakeCrc32Table();
    // The seed is inverted on entry and the result on exit, so a previous return value can be
    // passed back as the seed to continue over more bytes, as AgentFcs does.
    std::uint32_t c = ~seed;
    for (std::uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return ~c;
}

std::uint32_t LenWord(std::uint32_t len) {
    // Lengths above 24 bits lose their high bits; for example, 0x01000005 becomes 5.
    len &= 0xFFFFFF;
    const std::uint8_t b[3] = {static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                               static_cast<std::uint8_t>(len >> 16)};
    // The three length bytes are fed to the CRC in little-endian order, the same bytes 4 to 6 that
    // LenCrcHolds checks against byte 7 of a frame.
    return (static_cast<std::uint32_t>(Crc8(b)) << 24) | len;
}

} // namespace SimBoard
