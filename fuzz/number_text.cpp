// The one reader of integer texts, under every syntax its options allow (the
// first byte picks them; the rest is the text). An accepted text must mean
// what std::from_chars reads from its digits, and the value's views agree.
#include "Require.h"
#include "SharedDefs/NumberText.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

using Fuzz::Require;
using SharedDefs::NumberSyntax;
using SharedDefs::ParsedNumber;

namespace {

// The digits of an accepted text with blanks, sign, prefix and underscores
// taken away, and the base they are in.
std::string Digits(std::string_view text, const NumberSyntax& syntax, unsigned& base) {
    const std::size_t b = text.find_first_not_of(syntax.blanks);
    text = text.substr(b, text.find_last_not_of(syntax.blanks) - b + 1);
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    base = syntax.base;
    if (text.size() > 2 && text[0] == '0') {
        const char letter = static_cast<char>(text[1] | 0x20);
        if (syntax.prefixes.find(letter) != std::string_view::npos) {
            base = letter == 'x' ? 16 : letter == 'o' ? 8 : 2;
            text.remove_prefix(2);
        }
    }
    std::string digits;
    for (char c : text)
        if (c != '_') digits += c;
    return digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    std::string prefixes;
    if (flags & 2) prefixes += 'x';
    if (flags & 4) prefixes += 'o';
    if (flags & 8) prefixes += 'b';
    NumberSyntax syntax;
    syntax.base = flags & 1 ? 16 : 10;
    syntax.prefixes = prefixes;
    syntax.underscores = (flags & 16) != 0;
    syntax.leadingZeros = (flags & 32) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto n = SharedDefs::ParseNumberText(text, syntax);
    if (!n) return 0;

    unsigned base = 0;
    const std::string digits = Digits(text, syntax, base);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, static_cast<int>(base));
    Require(end == digits.data() + digits.size(), "an accepted text is all digits of its base");
    Require(ec == std::errc::result_out_of_range ? n->overflow : ec == std::errc() && !n->overflow,
            "overflow is marked exactly when the value does not fit 64 bits");
    if (!n->overflow) Require(n->magnitude == value, "the magnitude is the digits' value");

    const auto wide = n->Int64();
    if (wide) Require(n->Low32() == static_cast<std::uint32_t>(*wide), "Low32 is the low half of Int64");
    const bool fits = wide && *wide >= 0 && *wide <= 0xFFFFFFFF;
    Require(n->Fit32().has_value() == fits, "Fit32 has a value exactly for 0 to 0xFFFFFFFF");
    if (fits) Require(*n->Fit32() == n->Low32(), "a fitting value is its own low 32 bits");
    return 0;
}
