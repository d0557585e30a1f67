// Payload cell fields: little-endian, and refused rather than cut when they
// do not fit.
#include "SharedDefs/CellWriter.h"

#include <gtest/gtest.h>

using namespace SharedDefs;

TEST(CellWriter, LaysOutFieldsLittleEndian) {
    CellWriter w;
    // U24 writes its low byte first: 0x030201 becomes 01 02 03; Zeros(2) appends two zero bytes.
    w.U8(0xFF, "a").U24(0x030201, "b").U32(0xFFFFFFFF, "c").Raw(Bytes{0xAA}).Zeros(2);
    EXPECT_EQ(w.Take(), (Bytes{0xFF, 0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0, 0}));
}

// Uint takes only 0 to 2^(8*bytes)-1: 256 overflows one byte, any negative value fails at every
// width, and INT64_MAX fits 8 bytes.
TEST(CellWriter, RefusesWhatDoesNotFitEachWidth) {
    struct Case {
        std::int64_t value;
        int bytes;
        bool fits;
    };
    const Case cases[] = {
        {0, 1, true},           {255, 1, true},          {256, 1, false},        {-1, 1, false},
        {0xFFFFFF, 3, true},    {0x1000000, 3, false},   {0xFFFFFFFFll, 4, true}, {0x100000000ll, 4, false},
        {-1, 4, false},         {INT64_MAX, 8, true},    {INT64_MIN, 8, false},
    };
    for (const Case& c : cases) {
        CellWriter w;
        if (c.fits) {
            EXPECT_NO_THROW(w.Uint(c.value, c.bytes, "f")) << c.value;
            // A value that fits adds exactly as many bytes as its width.
            EXPECT_EQ(w.bytes().size(), static_cast<std::size_t>(c.bytes));
        } else {
            EXPECT_THROW(w.Uint(c.value, c.bytes, "f"), CellRangeError) << c.value;
        }
    }
    // The error names the field, its value and the width.
    try {
        CellWriter().U8(256, "TermMdType");
        FAIL();
    } catch (const CellRangeError& e) {
        EXPECT_STREQ(e.what(), "TermMdType 256 does not fit 1 byte(s)");
    }
}

// CheckCellBits bounds a field of the given bit count: 7 bits hold 0 to 127.
TEST(CellWriter, BitFieldsInsideAByte) {
    EXPECT_NO_THROW(CheckCellBits(127, 7, "CpFlhSz"));
    EXPECT_THROW(CheckCellBits(128, 7, "CpFlhSz"), CellRangeError);
    EXPECT_THROW(CheckCellBits(-1, 7, "CpFlhSz"), CellRangeError);
}
