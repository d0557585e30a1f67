/*
 * Parses integer text into a sign, a 64-bit magnitude and an overflow flag, with blanks trimmed,
 * an optional sign, and the prefixes and underscores the NumberSyntax allows; ParsedNumber then
 * reads that as an int64, as its low 32 bits, or as a uint32 that must fit.
 */
#include "SharedDefs/NumberText.h"

#include "SharedDefs/Blanks.h"

#include <limits>

namespace SharedDefs {

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is past any base, so any other byte fails the base check.
    return 99;
}

unsigned PrefixBase(char letter) {
    switch (letter) {
    case 'x': return 16;
    case 'o': return 8;
    case 'b': return 2;
    default: return 0;
    }
}

// The base a prefix at the front of s gives, with the prefix removed; 0
// without one.
unsigned TakePrefix(std::string_view& s, std::string_view prefixes) {
    if (s.size() < 2 || s[0] != '0') return 0;
    // Folds an uppercase letter, so "0X1F" is hex whenever 'x' is allowed.
    const char letter = static_cast<char>(s[1] >= 'A' && s[1] <= 'Z' ? s[1] - 'A' + 'a' : s[1]);
    if (prefixes.find(letter) == std::string_view::npos) return 0;
    s.remove_prefix(2);
    return PrefixBase(letter);
}

} // namespace

std::optional<std::int64_t> ParsedNumber::Int64() const {
    constexpr std::uint64_t maxPos = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (overflow) return std::nullopt;
    if (!negative && magnitude <= maxPos) return static_cast<std::int64_t>(magnitude);
    // 0 - magnitude wraps in uint64; for a magnitude of 2^63 the cast gives the int64 minimum.
    if (negative && magnitude <= maxPos + 1) return static_cast<std::int64_t>(0 - magnitude);
    return std::nullopt;
}

std::uint32_t ParsedNumber::Low32() const {
    // Two's complement of the magnitude: "-1" gives 0xFFFFFFFF.
    const std::uint64_t v = negative ? ~magnitude + 1 : magnitude;
    return static_cast<std::uint32_t>(v & 0xFFFFFFFFu);
}

std::optional<std::uint32_t> ParsedNumber::Fit32() const {
    if (overflow || magnitude > 0xFFFFFFFFu || (negative && magnitude != 0)) return std::nullopt;
    return static_cast<std::uint32_t>(magnitude);
}

std::optional<ParsedNumber> ParseNumberText(std::string_view text, const NumberSyntax& syntax) {
    std::string_view s = TrimBlanks(text, syntax.blanks);
    ParsedNumber n;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        n.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    unsigned base = TakePrefix(s, syntax.prefixes);
    const bool prefixed = base != 0;
    if (!prefixed) base = syntax.base;
    // One underscore right after the prefix is taken, as in "0x_FF".
    if (prefixed && syntax.underscores && !s.empty() && s.front() == '_') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;

    bool lastWasDigit = false;
    for (char c : s) {
        // An underscore counts only right after a digit, so "1__2" and "_1" fail, and "1_" fails
        // at the lastWasDigit check.
        if (c == '_' && syntax.underscores && lastWasDigit) {
            lastWasDigit = false;
            continue;
        }
        const int d = DigitValue(c);
        if (d >= static_cast<int>(base)) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(d);
        // Overflow is noted, not returned, so later bytes are still checked as digits while the
        // magnitude wraps.
        if (n.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) n.overflow = true;
        n.magnitude = n.magnitude * base + digit;
        lastWasDigit = true;
    }
    if (!lastWasDigit) return std::nullopt;
    // Without leadingZeros, decimal "007" is refused, yet "0" and "000" pass, as their magnitude
    // is 0.
    if (!syntax.leadingZeros && !prefixed && base == 10 && s.front() == '0' && (n.magnitude != 0 || n.overflow))
        return std::nullopt;
    return n;
}

} // namespace SharedDefs
