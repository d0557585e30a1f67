/*
 * Parses number texts in base 10 or 16 into a sign, a magnitude wrapped to 64 bits and an overflow
 * mark. Both entry points share one parser: it strips blanks, takes one sign and, in base 16 only,
 * a "0x" prefix, then folds the digits.
 */
#include "NumberText.h"

namespace SetupArgs::detail {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Strip(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

int DigitValue(char c, unsigned base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // A digit at or above the base is rejected, such as 'a' in base 10.
    return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

std::optional<NumberText> Parse(std::string_view text, unsigned base) {
    std::string_view s = Strip(text);
    NumberText n;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        n.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // The sign comes before the prefix, so "-0x10" parses but "0x-10" does not; a bare "0x" or a
    // lone sign leaves nothing and fails.
    if (base == 16 && s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        const int d = DigitValue(c, base);
        if (d < 0) return std::nullopt;
        const uint64_t before = n.magnitude;
        n.magnitude = n.magnitude * base + static_cast<uint64_t>(d);
        // Tested on the value before this step, so once set the mark stays set while the magnitude
        // keeps wrapping modulo 2^64.
        if (before > (UINT64_MAX - static_cast<uint64_t>(d)) / base) n.overflow = true;
    }
    return n;
}

} // namespace

std::optional<NumberText> ParseDecimalText(std::string_view text) { return Parse(text, 10); }
std::optional<NumberText> ParseHexText(std::string_view text) { return Parse(text, 16); }

} // namespace SetupArgs::detail
