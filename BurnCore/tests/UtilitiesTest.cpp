// FatalError and the number converters.
#include <gtest/gtest.h>

#include "setup/Utilities.h"

using namespace BurnCore;

// Negative results print as a minus sign before the hex magnitude, so -5 gives "-0x5"; zero gives
// "0x0".
TEST(FatalError, WithResultAppendsTheCodeInHex) {
    EXPECT_STREQ(FatalError::WithResult("M", 0x2003).what(), "M (result was 0x2003)");
    EXPECT_STREQ(FatalError::WithResult("M", 0).what(), "M (result was 0x0)");
    EXPECT_STREQ(FatalError::WithResult("M", -5).what(), "M (result was -0x5)");
    EXPECT_THROW(throw FatalError("x"), std::runtime_error);
}

// A prefix picks the base (0x, 0o, 0b, else decimal); single underscores between digits and spaces
// around the text are allowed, and "010" is refused rather than read as octal.
TEST(ArgAutoInt, TheTextGivesTheBase) {
    const std::pair<const char*, std::int64_t> good[] = {
        {"115200", 115200}, {"0xff", 255}, {"0XFF", 255}, {"0o10", 8}, {"0b101", 5}, {"1_0", 10},
        {" -0x_1f ", -31}, {"+7", 7}, {"0", 0}, {"000", 0}, {"0_0", 0}};
    for (const auto& [text, value] : good) EXPECT_EQ(arg_auto_int(text), value) << text;
    for (const char* bad : {"010", "0x", "", " ", "1__0", "_1", "1_", "0b2", "12a", "0x1g", "99999999999999999999"})
        EXPECT_THROW(arg_auto_int(bad), std::invalid_argument) << bad;
}

// Text without a prefix is still read as hex: " 8_00000 " gives 0x800000, not 800000.
TEST(StringToInt, HexUpToThirtyTwoBitsAndNegativesPass) {
    EXPECT_EQ(StringToInt("ffffffff"), 4294967295LL);
    EXPECT_EQ(StringToInt("0xFFFFFFFF"), 4294967295LL);
    EXPECT_EQ(StringToInt(" 8_00000 "), 0x800000LL);
    EXPECT_EQ(StringToInt("-1"), -1);
    // Every positive number above 32 bits, also one beyond 63 or 64 bits.
    for (const std::string big : {"100000000", "8000000000000000", "0x1_0000_0000_0000_0000"}) {
        try {
            StringToInt(big);
            // Reached only when no exception was thrown; the loop goes on to the next text.
            ADD_FAILURE() << big;
        } catch (const std::invalid_argument& e) {
            // The message repeats the input text exactly, ahead of its fixed wording.
            EXPECT_EQ(e.what(), big + " large than int32");
        }
    }
    for (const char* bad : {"", "0x", "xyz", "1__0", "0x0x1"}) EXPECT_THROW(StringToInt(bad), std::invalid_argument) << bad;
}

TEST(StringToAddrLen, RefusesNegativeAddressesAndLengths) {
    EXPECT_EQ(StringToAddrLen("0x800000"), 0x800000u);
    EXPECT_EQ(StringToAddrLen("ffffffff"), 0xFFFFFFFFu);
    // FAIL ends the test if "-1" is accepted instead of throwing.
    try {
        StringToAddrLen("-1");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "-1 is negative");
    }
}
