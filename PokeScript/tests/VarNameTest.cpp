/*
 * Checks that POKESCRIPT_VARNAME and varname return a trimmed plain identifier, and no value for
 * literals, expressions, empty text or a leading digit.
 */
#include "VarName.h"

#include <gtest/gtest.h>

using namespace PokeScript;

TEST(VarName, OnlyAPlainIdentifierGivesALabel) {
    EXPECT_EQ(POKESCRIPT_VARNAME(INSTR_WRITE), "INSTR_WRITE");
    EXPECT_EQ(varname("  _x9 "), "_x9");
    EXPECT_EQ(POKESCRIPT_VARNAME(0x10), std::nullopt);
    EXPECT_EQ(POKESCRIPT_VARNAME(a + b), std::nullopt);
    EXPECT_EQ(varname(""), std::nullopt);
    EXPECT_EQ(varname("9abc"), std::nullopt);
}
