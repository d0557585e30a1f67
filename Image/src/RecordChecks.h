#pragma once
// Range checks shared by the header records.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace Image {

// A record is parsed only from a buffer that holds all of it, so a short
// buffer fails before any field changes.
inline void RequireBytes(const char* record, std::span<const std::uint8_t> data, std::size_t need) {
    if (data.size() < need)
        throw std::out_of_range(std::string(record) + " needs " + std::to_string(need) +
                                " bytes, got " + std::to_string(data.size()));
}

// A value written as one byte; out of 0..255 it cannot be written.
inline std::uint8_t ToByte(const char* what, std::int64_t value) {
    if (value < 0 || value > 0xFF)
        throw std::out_of_range(std::string(what) + " " + std::to_string(value) +
                                " does not fit in a byte");
    return static_cast<std::uint8_t>(value);
}

} // namespace Image
