/*
 * Checks GetErrorInfo against a table of named codes pulled in from error_table.inc. Every row
 * must have a distinct positive value and answer its text exactly, and gaps, zero and negatives
 * must answer empty text. It also pins named codes that have no text and texts whose blanks are
 * kept as they are. Device result codes are checked as failures outside the table, and
 * AsFailureCode must replace every raw value a host would not read as a failure.
 */
#include "SharedDefs/ErrorCodes.h"

#include <gtest/gtest.h>

#include <set>

using namespace SharedDefs;

namespace {

struct CodeRow {
    const char* name;
    long long value;
    const char* text;
};

const CodeRow kTable[] = {
#include "error_table.inc"
};

TEST(ErrorCodes, EveryCodeAnswersItsTextByteForByte) {
    // The row count is pinned, so a row added to or lost from the included table fails here first.
    ASSERT_EQ(std::size(kTable), 82u);
    std::set<long long> seen;
    for (const auto& row : kTable) {
        // insert reports false for a value already seen, catching two names that share one code.
        EXPECT_TRUE(seen.insert(row.value).second) << row.name << " shares its value";
        EXPECT_GT(row.value, 0) << row.name;
        EXPECT_EQ(GetErrorInfo(row.value), row.text) << row.name;
    }
}

TEST(ErrorCodes, GapsZeroAndNegativesAnswerEmpty) {
    // Values that fall between codes, below zero, or at the top of the int range: none of them has
    // a text.
    for (long long v : {0LL, 0x9DLL, 0x9FLL, 0x1007LL, 0x2006LL, -1LL, -154LL, -0x3000LL, 0x7FFFFFFFLL})
        EXPECT_EQ(GetErrorInfo(v), "") << v;
}

TEST(ErrorCodes, CodesWithoutTextAndTextsWithOddBlanks) {
    for (int v : {InvalidUpgCtrlError, BootSyncDetTrigExceptErr, PkgPathBroadCastErr, PkgIniCfgRegenStateErr})
        EXPECT_EQ(GetErrorInfo(v), "") << v;
    EXPECT_EQ(GetErrorInfo(0x80), "command  mismatch ");
    EXPECT_EQ(GetErrorInfo(0x81), "command id error ");
    EXPECT_EQ(GetErrorInfo(154), "msg crc check fail");
    EXPECT_EQ(GetErrorInfo(155), "len of msg crc check fail");
    EXPECT_EQ(GetErrorInfo(0x3000), "UnknownExceptError error");
    EXPECT_EQ(GetErrorInfo(0x1032), "BootSyncDetTrigRspErr error");
    EXPECT_EQ(GetErrorInfo(RunTmCtlParaVerifyErr), "Runtime  control para verify error");
    EXPECT_EQ(GetErrorInfo(LineParaPortCorruptError), "para line  port corrupt error");
}

// Codes a device command answers in place of a raw device value: each a
// failure to a host, distinct from the table above, with a text.
TEST(ErrorCodes, DeviceResultCodesAreNamedFailures) {
    std::set<long long> table;
    for (const auto& row : kTable) table.insert(row.value);
    for (int v : {LPCmdNackErr, BurnStatusFailErr, ATResetCmdFailErr, DevResultNotCodeErr}) {
        // At least 2, because AsFailureCode passes values from 2 upward through unchanged; 0 and 1
        // read as success.
        EXPECT_GE(v, 2);
        // None of these may collide with a table value, or a host could not tell a device result
        // from a table error.
        EXPECT_EQ(table.count(v), 0u) << v;
        EXPECT_NE(GetErrorInfo(v), "") << v;
    }
}

// AsFailureCode keeps a raw value only if it lies between 2 and INT_MAX; 0, 1, any negative, and
// anything wider than an int, such as 0x80000000, become the fallback given.
TEST(ErrorCodes, AsFailureCodeKeepsOnlyValuesAHostReadsAsFailures) {
    const struct {
        long long raw;
        int want;
    } cases[] = {
        {2, 2}, {0x33, 0x33}, {0x7FFFFFFF, 0x7FFFFFFF},                     // failures as they stand
        {1, BurnStatusFailErr}, {0, BurnStatusFailErr},                      // read as success
        {-1, BurnStatusFailErr}, {-0x80000000LL, BurnStatusFailErr},         // negative
        {0x80000000LL, BurnStatusFailErr}, {0xFFFFFFFFLL, BurnStatusFailErr}, // beyond an int
    };
    for (const auto& c : cases) EXPECT_EQ(AsFailureCode(c.raw, BurnStatusFailErr), c.want) << c.raw;
}

} // namespace
