#pragma once
// Byte strings as frames, image headers and patch packages build them:
// little-endian writers and readers, the one plain hex rendering of bytes
// and its reverse.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace SharedDefs {

using Bytes = std::vector<std::uint8_t>;

// Append a value as 2, 4 or 8 bytes, least significant byte first.
void PutLe16(Bytes& out, std::uint16_t value);
void PutLe32(Bytes& out, std::uint32_t value);
void PutLe64(Bytes& out, std::uint64_t value);

// Append raw bytes.
void PutBytes(Bytes& out, std::span<const std::uint8_t> bytes);

// The unsigned little-endian value of the first 2, 4 or 8 bytes; later bytes
// are ignored. Throws std::out_of_range on fewer bytes.
std::uint16_t getint16(std::span<const std::uint8_t> data);
std::uint32_t getint32(std::span<const std::uint8_t> data);
std::uint64_t getint64(std::span<const std::uint8_t> data);

// "b'" + "\xNN" (two lowercase hex digits) per byte + "'"; empty input gives
// "b''". The text form serves bytes held in a std::string (digests).
std::string trans(std::span<const std::uint8_t> bytes);
std::string trans(std::string_view bytes);

// Two lowercase hex digits per byte, no separator or prefix (5A 7A gives
// "5a7a"): the rendering the protocol components' traces use.
std::string HexLower(std::span<const std::uint8_t> bytes);

// The bytes of a text of two hexadecimal digits (either case) per byte and
// nothing else, first pair first; "" gives no bytes. None for any other
// text: badAt, when given, then gets the offset of the first pair that is
// no byte (for an odd length of digits, that of the lone last digit).
std::optional<Bytes> HexPairsToBytes(std::string_view text, std::size_t* badAt = nullptr);

} // namespace SharedDefs
