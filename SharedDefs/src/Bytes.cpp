/*
 * Little-endian integer packing and unpacking on byte vectors, plus hex text both ways and a
 * rendering in bytes-literal form. Writers append to the vector; readers use a span's first bytes
 * and throw out_of_range when too few are there.
 */
#include "SharedDefs/Bytes.h"

#include <stdexcept>

namespace SharedDefs {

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

void PutBytes(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

namespace {

std::uint64_t ReadLe(std::span<const std::uint8_t> data, std::size_t width, const char* name) {
    if (data.size() < width)
        throw std::out_of_range(std::string(name) + " needs " + std::to_string(width) + " bytes, got " +
                                std::to_string(data.size()));
    std::uint64_t value = 0;
    // Reads from the highest byte down, so data[0] ends up lowest: {0x34, 0x12} gives 0x1234.
    for (std::size_t i = width; i-- > 0;)
        value = value << 8 | data[i];
    return value;
}

} // namespace

std::uint16_t getint16(std::span<const std::uint8_t> data) {
    return static_cast<std::uint16_t>(ReadLe(data, 2, "getint16"));
}

std::uint32_t getint32(std::span<const std::uint8_t> data) {
    return static_cast<std::uint32_t>(ReadLe(data, 4, "getint32"));
}

std::uint64_t getint64(std::span<const std::uint8_t> data) { return ReadLe(data, 8, "getint64"); }

std::string HexLower(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

std::optional<Bytes> HexPairsToBytes(std::string_view text, std::size_t* badAt) {
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Bytes out;
    out.reserve(text.size() / 2);
    std::size_t i = 0;
    // Characters are taken in pairs; an odd length leaves i one short of the end, so "abc" fails
    // at offset 2.
    for (; i + 1 < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) break;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    // Empty text yields an empty vector. On failure badAt gets the offset of the failing pair:
    // "ab1g" sets 2.
    if (i == text.size()) return out;
    if (badAt) *badAt = i;
    return std::nullopt;
}

std::string trans(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    // Each byte becomes \xNN inside b'...', printable ones included: {0x41} gives b'\x41'.
    std::string text = "b'";
    text.reserve(3 + 4 * bytes.size());
    for (std::uint8_t b : bytes) {
        text += "\\x";
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    text += '\'';
    return text;
}

std::string trans(std::string_view bytes) {
    return trans(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace SharedDefs
