/*
 * Little-endian byte writers and the escaped-hex log rendering, all working on plain byte vectors;
 * each writer only appends to the vector it is given and never clears or shrinks it.
 */
#include "PokeScript/Bytes.h"

namespace PokeScript {

void PutLe16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutLe64(Bytes& out, std::uint64_t value) {
    PutLe32(out, static_cast<std::uint32_t>(value));
    PutLe32(out, static_cast<std::uint32_t>(value >> 32));
}

void PutBytes(Bytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::string trans(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "b'";
    // The "b'" prefix and the closing quote take 3 characters and each byte adds four, so one
    // reserve covers the whole text: two bytes give 3 + 8 = 11 characters.
    text.reserve(3 + 4 * bytes.size());
    for (std::uint8_t b : bytes) {
        text += "\\x";
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    text += '\'';
    return text;
}

} // namespace PokeScript
