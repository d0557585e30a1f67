#pragma once
// The board's own frame checks, written apart from the tool's so that a
// wrong check on either side shows up as a refused frame.
#include <cstdint>
#include <span>

namespace SimBoard {

// CRC-8 over the three length bytes of an agent-framing header: reflected
// polynomial 0x8C, initial value 0, no final inversion.
std::uint8_t Crc8(std::span<const std::uint8_t> data);

// CRC-32 as zlib defines it (reflected 0xEDB88320, inverted in and out).
// Fed in pieces through `seed`: Crc32(b, Crc32(a)) == Crc32(a + b).
std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t seed = 0);

// The agent-framing length word: the low 24 bits of len, its CRC-8 on top.
std::uint32_t LenWord(std::uint32_t len);

} // namespace SimBoard
