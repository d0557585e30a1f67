#pragma once
// The one reader of integer texts (command-line values, configuration
// values, product file fields). What a text may hold is chosen per use by
// NumberSyntax; what an out-of-range value means is left to the caller,
// which gets the magnitude modulo 2^64 with a mark when it did not fit.
#include <cstdint>
#include <optional>
#include <string_view>

namespace SharedDefs {

struct NumberSyntax {
    // Digits without a prefix: 10 or 16.
    unsigned base = 10;
    // Lower-case letters of the prefixes that may lead the digits, either
    // case in the text: 'x' 16, 'o' 8, 'b' 2 ("x" allows "0x"/"0X").
    std::string_view prefixes;
    // Single underscores between digits, and one right after a prefix.
    bool underscores = false;
    // Decimal digits may start with 0 ("010"); when false only zero may.
    bool leadingZeros = true;
    // Characters stripped at both ends.
    std::string_view blanks = " \t\n\v\f\r";
};

// Values of configuration and product files: decimal, or hexadecimal with
// an optional "0x".
inline constexpr NumberSyntax kDecimalText{};
inline constexpr NumberSyntax kHexText{.base = 16, .prefixes = "x"};

struct ParsedNumber {
    bool negative = false;
    std::uint64_t magnitude = 0; // modulo 2^64
    bool overflow = false;       // the magnitude did not fit into 64 bits

    // The value as a signed 64-bit integer, when it is one.
    std::optional<std::int64_t> Int64() const;
    // The value's low 32 bits, two's complement for negative values.
    std::uint32_t Low32() const;
    // The value when it lies in 0 to 0xFFFFFFFF ("-0" included); none for a
    // negative or wider value, which a 32-bit field cannot hold.
    std::optional<std::uint32_t> Fit32() const;
    bool EqualsOne() const { return !negative && !overflow && magnitude == 1; }
};

// Blanks around, an optional sign, then digits as the syntax allows; no
// value for any other text.
std::optional<ParsedNumber> ParseNumberText(std::string_view text, const NumberSyntax& syntax);

} // namespace SharedDefs
