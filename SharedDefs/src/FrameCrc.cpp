/*
 * Checksums for message frames: a bitwise CRC-8, a 24-bit length that carries its own CRC-8 in the
 * top byte, and zlib's CRC-32 over spans of any size.
 */
#include "SharedDefs/FrameCrc.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace SharedDefs {

std::uint8_t crc8(std::span<const std::uint8_t> data) {
    std::uint8_t crc = 0;
    for (std::uint8_t byte : data) {
        crc ^= byte;
        // Shifts right one bit at a time, XORing 0x8C whenever a set low bit drops out; the CRC
        // starts at 0 and gets no final XOR.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : static_cast<std::uint8_t>(crc >> 1);
    }
    return crc;
}

std::uint32_t CalLenWithCrc8(std::uint64_t len) {
    // Only the low 24 bits of len are kept; the CRC-8 is taken over them lowest byte first.
    // Example: len 0x000102 gives the bytes {0x02, 0x01, 0x00}, and the result is crc8 of those
    // shifted to bits 24-31, ORed with 0x000102.
    const auto low = static_cast<std::uint32_t>(len & 0xFFFFFF);
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8),
                                   static_cast<std::uint8_t>(low >> 16)};
    return static_cast<std::uint32_t>(crc8(bytes)) << 24 | low;
}

std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
    // The crc passed in lets one checksum continue across several calls, as CalCrcWithOutCrc8
    // does.
    uLong value = crc;
    // zlib takes at most a uInt of bytes per call.
    constexpr std::size_t kMaxPiece = std::numeric_limits<uInt>::max();
    while (!data.empty()) {
        const std::size_t n = std::min(data.size(), kMaxPiece);
        value = ::crc32(value, data.data(), static_cast<uInt>(n));
        data = data.subspan(n);
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t CalCrcWithOutCrc8(std::span<const std::uint8_t> msgbytes) {
    const auto piece = [&](std::size_t from, std::size_t to) {
        from = std::min(from, msgbytes.size());
        return msgbytes.subspan(from, std::min(to, msgbytes.size()) - from);
    };
    static constexpr std::uint8_t zero[1] = {0};
    // Bytes 0-6 and 8 onward are checksummed with byte 7 counted as zero, so whatever byte 7 holds
    // leaves the result unchanged. piece clamps both ends, so a 3-byte input gives bytes 0-2, the
    // zero, then an empty tail.
    std::uint32_t c = crc32(piece(0, 7));
    c = crc32(zero, c);
    return crc32(piece(8, msgbytes.size()), c);
}

} // namespace SharedDefs
