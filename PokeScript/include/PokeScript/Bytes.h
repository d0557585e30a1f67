#pragma once
// Byte strings as the patch package and the image header records build them:
// little-endian writers and the one hex rendering of bytes used in logs.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace PokeScript {

using Bytes = std::vector<std::uint8_t>;

// Append a value as 2, 4 or 8 bytes, least significant byte first.
void PutLe16(Bytes& out, std::uint16_t value);
void PutLe32(Bytes& out, std::uint32_t value);
void PutLe64(Bytes& out, std::uint64_t value);

// Append raw bytes.
void PutBytes(Bytes& out, std::span<const std::uint8_t> bytes);

// "b'" + "\xNN" (two lowercase hex digits) per byte + "'"; empty input gives "b''".
std::string trans(std::span<const std::uint8_t> bytes);

} // namespace PokeScript
