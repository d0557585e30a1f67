// The integer text reader and its syntax options.
#include "SharedDefs/NumberText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace SharedDefs;

namespace {

// kDecimal and kHex are the library's own syntaxes; the rows show that kDecimal takes leading
// zeros, a sign and blanks around the digits, and that kHex takes an optional 0x or 0X after the
// sign.
const NumberSyntax& kDecimal = kDecimalText;
const NumberSyntax& kHex = kHexText;
// kAuto reads 0x, 0o and 0b prefixes in either case and allows single underscores between digits
// or after a prefix; it refuses a leading zero before another digit, so 000 and 0_0 pass while 010
// and 0_1 do not.
const NumberSyntax kAuto{.base = 10, .prefixes = "xob", .underscores = true, .leadingZeros = false};
// kCmdDecimal keeps leading zeros and underscores but trims only space and tab, so a newline
// before the digits is refused.
const NumberSyntax kCmdDecimal{
    .base = 10, .prefixes = "", .underscores = true, .leadingZeros = true, .blanks = " \t"};

} // namespace

TEST(NumberText, AcceptedTextsPerSyntax) {
    const struct {
        const char* text;
        const NumberSyntax* syntax;
        bool negative;
        std::uint64_t magnitude;
    } cases[] = {
        {" 0012 ", &kDecimal, false, 12},
        {"\t-7\n", &kDecimal, true, 7},
        {"+0", &kDecimal, false, 0},
        {"0x1F", &kHex, false, 0x1F},
        {"1f", &kHex, false, 0x1F},
        {"-0X10", &kHex, true, 0x10},
        {"0b101", &kHex, false, 0xB101}, // no "b" prefix: hex digits
        {"0b101", &kAuto, false, 5},
        {"0O17", &kAuto, false, 15},
        {"0x_1f", &kAuto, false, 0x1F}, // one underscore after a prefix
        {"1_000_000", &kAuto, false, 1000000},
        {"0", &kAuto, false, 0},
        {"000", &kAuto, false, 0},
        {"0_0", &kAuto, false, 0},
        {"007", &kCmdDecimal, false, 7},
        {" 1_0\t", &kCmdDecimal, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto n = ParseNumberText(c.text, *c.syntax);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->negative, c.negative);
        EXPECT_EQ(n->magnitude, c.magnitude);
        EXPECT_FALSE(n->overflow);
    }
}

TEST(NumberText, RefusedTextsPerSyntax) {
    const struct {
        const char* text;
        const NumberSyntax* syntax;
    } cases[] = {
        {"", &kDecimal},       {"  ", &kDecimal},    {"+", &kDecimal},    {"--1", &kDecimal},
        {"1 2", &kDecimal},    {"0x10", &kDecimal},  {"1.0", &kDecimal},  {"1_0", &kDecimal},
        {"0x", &kHex},         {"x10", &kHex},       {"0x-1", &kHex},     {"0x 10", &kHex},
        {"12g", &kHex},        {"0x0x1", &kHex},     {"010", &kAuto},     {"0_1", &kAuto},
        {"1__0", &kAuto},      {"_1", &kAuto},       {"1_", &kAuto},      {"0x__1", &kAuto},
        {"0x_", &kAuto},       {"0b2", &kAuto},      {"0o8", &kAuto},     {"\n1", &kCmdDecimal},
        {"-_1", &kCmdDecimal}, {"1_", &kCmdDecimal},
    };
    // ParseNumberText returns an empty result for each of these, not a value marked as overflow.
    for (const auto& c : cases) EXPECT_FALSE(ParseNumberText(c.text, *c.syntax)) << '"' << c.text << '"';
}

TEST(NumberText, RangeIsTheCallersChoice) {
    // Past 64 bits the magnitude wraps and is marked.
    const auto huge = ParseNumberText("99999999999999999999999", kDecimal);
    ASSERT_TRUE(huge);
    EXPECT_TRUE(huge->overflow);
    // The magnitude is kept modulo 2^64 and Low32 takes its low 32 bits; for the negative text
    // Low32 gives the two's complement of that, 2^32 - 0xF67FFFFF = 159383553.
    EXPECT_EQ(huge->Low32(), 0xF67FFFFFu);
    EXPECT_FALSE(huge->Int64());
    EXPECT_EQ(ParseNumberText("-99999999999999999999999", kDecimal)->Low32(), 159383553u);

    EXPECT_EQ(ParseNumberText("-1", kDecimal)->Low32(), 0xFFFFFFFFu);
    EXPECT_EQ(ParseNumberText("4294967297", kDecimal)->Low32(), 1u);
    // Int64 accepts a magnitude up to 2^63 - 1 when positive and up to 2^63 when negative.
    EXPECT_EQ(ParseNumberText("0x7fffffffffffffff", kHex)->Int64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ParseNumberText("-0x8000000000000000", kHex)->Int64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(ParseNumberText("0x8000000000000000", kHex)->Int64());
    EXPECT_FALSE(ParseNumberText("0xffffffffffffffff", kHex)->overflow);
    EXPECT_TRUE(ParseNumberText("0x1_0000_0000_0000_0000", kAuto)->overflow);

    EXPECT_TRUE(ParseNumberText("1", kDecimal)->EqualsOne());
    EXPECT_TRUE(ParseNumberText("01", kDecimal)->EqualsOne());
    EXPECT_FALSE(ParseNumberText("-1", kDecimal)->EqualsOne());
    // EqualsOne also checks the overflow mark: 2^64 + 1 wraps to a magnitude of 1 and is still
    // refused.
    EXPECT_FALSE(ParseNumberText("18446744073709551617", kDecimal)->EqualsOne()) << "1 modulo 2^64";
}

TEST(NumberText, Fit32RefusesWhatA32BitFieldCannotHold) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> fit;
    } cases[] = {
        {"0xffffffff", 0xFFFFFFFFu}, {"0", 0u},           {"-0", 0u},
        {"0x100000000", {}},         {"0x100800000", {}}, {"-0x10", {}},
        {"-1", {}},                  {"0x10000000000000000", {}} /* 2^64 wraps to 0 */,
    };
    // Fit32 refuses any negative magnitude and any bits above the low 32, even when the low 32 are
    // in range (0x100800000) or the wrapped magnitude is 0 (2^64); -0 passes as 0.
    for (const auto& c : cases) EXPECT_EQ(ParseNumberText(c.text, kHex)->Fit32(), c.fit) << c.text;
}
