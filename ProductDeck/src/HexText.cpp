#include "HexText.h"

#include <limits>
#include <stdexcept>

namespace ProductDeck {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::int64_t ParseHexText(const std::string& text) {
    auto fail = [&] { return std::invalid_argument("invalid literal for hex text: '" + text + "'"); };
    std::size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;

    bool negative = false;
    if (b < e && (text[b] == '+' || text[b] == '-')) negative = text[b++] == '-';
    if (e - b >= 2 && text[b] == '0' && (text[b + 1] == 'x' || text[b + 1] == 'X')) b += 2;
    if (b == e) throw fail();

    // Accumulate as a magnitude so that the most negative value still fits.
    constexpr std::uint64_t limitPos = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t limit = negative ? limitPos + 1 : limitPos;
    std::uint64_t value = 0;
    for (std::size_t i = b; i < e; ++i) {
        int d = HexDigit(text[i]);
        if (d < 0) throw fail();
        if (value > (limit - static_cast<std::uint64_t>(d)) / 16)
            throw std::out_of_range("hex text out of range: '" + text + "'");
        value = value * 16 + static_cast<std::uint64_t>(d);
    }
    if (negative) return value == limitPos + 1 ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

} // namespace ProductDeck
