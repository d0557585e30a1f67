#pragma once
// Number texts as the typed option reader accepts them: blanks around the
// number, an optional sign, decimal digits (or hexadecimal digits after an
// optional "0x"/"0X"). Any length is accepted; the value is kept modulo 2^64
// together with an overflow mark, which is all the 32-bit masking and the
// exact test for 1 need.
#include <cstdint>
#include <optional>
#include <string_view>

namespace SetupArgs::detail {

struct NumberText {
    bool negative = false;
    uint64_t magnitude = 0; // modulo 2^64
    bool overflow = false;  // the magnitude did not fit into 64 bits

    // The value's low 32 bits, two's complement for negative values.
    uint32_t Low32() const {
        const uint64_t v = negative ? (~magnitude + 1) : magnitude;
        return static_cast<uint32_t>(v & 0xFFFFFFFFu);
    }
    bool EqualsOne() const { return !negative && !overflow && magnitude == 1; }
};

std::optional<NumberText> ParseDecimalText(std::string_view text);
std::optional<NumberText> ParseHexText(std::string_view text);

} // namespace SetupArgs::detail
