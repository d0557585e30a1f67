/*
 * Checks the little-endian writers and the hex rendering byte by byte, and which argument texts
 * varname turns into labels.
 */
#include "PokeScript/Bytes.h"
#include "PokeScript/VarName.h"

#include <gtest/gtest.h>

using namespace PokeScript;

TEST(Bytes, LittleEndianWriters) {
    Bytes out;
    PutLe16(out, 0xA400);
    PutLe32(out, 0x47505031);
    PutLe64(out, 0x0000000200000001ull);
    EXPECT_EQ(out, (Bytes{0x00, 0xA4, 0x31, 0x50, 0x50, 0x47, 1, 0, 0, 0, 2, 0, 0, 0}));
}

TEST(Bytes, TransRendersEveryByteAsEscapedHex) {
    EXPECT_EQ(trans(Bytes{0x00, 0x1F, 0xA0}), "b'\\x00\\x1f\\xa0'");
    EXPECT_EQ(trans(Bytes{}), "b''");
    // 32 bytes render as 3 + 4 * 32 = 131 characters.
    EXPECT_EQ(trans(Bytes(32, 0xFF)).size(), 131u);
}

TEST(VarName, OnlyAPlainIdentifierGivesALabel) {
    EXPECT_EQ(POKESCRIPT_VARNAME(INSTR_WRITE), "INSTR_WRITE");
    EXPECT_EQ(varname("  _x9 "), "_x9");
    EXPECT_EQ(POKESCRIPT_VARNAME(0x10), std::nullopt);
    // The blanks and the plus sign in "a + b" fail the identifier check, so no label results.
    EXPECT_EQ(POKESCRIPT_VARNAME(a + b), std::nullopt);
    EXPECT_EQ(varname(""), std::nullopt);
    EXPECT_EQ(varname("9abc"), std::nullopt);
}
