#pragma once
// The checks of the download and loader frames: the CRC-8 that guards a
// frame's 24-bit length and the CRC-32 of the frame trailer. Both protocols
// use these very functions, so their frames agree bit for bit.
#include <cstdint>
#include <span>

namespace SharedDefs {

// CRC-8 with the reflected polynomial 0x8C, initial value 0, no final XOR
// (0xA1 over "123456789"; 0 for no bytes).
std::uint8_t crc8(std::span<const std::uint8_t> data);

// The 32-bit length word: the low 24 bits of len, and in bits 24 to 31 the
// crc8 of those 24 bits written as three little-endian bytes.
std::uint32_t CalLenWithCrc8(std::uint64_t len);

// CRC-32 as zlib defines it. crc continues an earlier value, so a check over
// pieces equals the check over their concatenation.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

// The CRC-32 trailer of an agent-framing command frame: crc32 over bytes 0 to
// 6 of msgbytes, one zero byte in place of byte 7 (the length word's CRC-8),
// then bytes 8 to the end. Bytes that msgbytes lacks count as absent.
std::uint32_t CalCrcWithOutCrc8(std::span<const std::uint8_t> msgbytes);

} // namespace SharedDefs
