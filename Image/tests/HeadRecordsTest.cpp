/*
 * Tests the small fixed records of the image header (VersionInfo, CtlInfo and ReservedArea) and
 * the flag word ImageHeadReserve0. Each one serialises to fixed little-endian bytes and parses
 * only its own leading bytes. On a short buffer each throws std::out_of_range and keeps its old
 * values.
 */
#include "Image/FlagWord.h"
#include "Image/HeadRecords.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Image;
using namespace ImageTest;

TEST(HeadRecords, NewRecordsSerialise) {
    VersionInfo v;
    // The identifier at bytes 4 to 7 carries the same bytes that PutLe32 writes for TIMIDENTIFIER.
    EXPECT_EQ(v.to_bytes(), (Bytes{0x01, 0, 0, 0x10, 0x48, 0x4D, 0x49, 0x54, 0x07, 0x05, 0x18, 0x20, 0, 0, 0, 0}));
    EXPECT_EQ(v.lenth(), 16u);

    CtlInfo c;
    EXPECT_EQ(c.to_bytes(), (Bytes{0xEE, 0, 0, 0}));
    c.hashtype = 0xAA;
    // baudratectrl occupies bytes 2 and 3, low byte first, so 0xA400 gives 0x00 then 0xA4.
    c.baudratectrl = 0xA400;
    EXPECT_EQ(c.to_bytes(), (Bytes{0xAA, 0, 0, 0xA4}));

    ReservedArea r;
    EXPECT_EQ(r.to_bytes(), Zeros(16));
    EXPECT_EQ(r.lenth(), 16u);
    r.ReservedAreaId = WTPRESERVEDAREAID;
    r.ReservedAreaSize = 48;
    // The id sits at bytes 0 to 3 and the size at bytes 4 to 7, so 48 becomes 0x30.
    EXPECT_EQ(r.to_bytes(), Cat({{0x48, 0x54, 0x50, 0x4F, 0x30, 0, 0, 0}, Zeros(8)}));
}

// Any value comes back unchanged, and only the record's own bytes are read.
TEST(HeadRecords, ParseThenSerialiseReproducesInput) {
    const Bytes in16 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xFF, 0xAB};
    VersionInfo v;
    v.from_bytes(in16);
    EXPECT_EQ(v.to_bytes(), Slice(in16, 0, 16));
    // Bytes 5, 6, 7, 8 read low byte first give 0x08070605.
    EXPECT_EQ(v.identifier, 0x08070605u);

    ReservedArea r;
    r.from_bytes(in16);
    EXPECT_EQ(r.to_bytes(), Slice(in16, 0, 16));
    // Bytes 8 to 15 form the 64-bit Reserved0_1, with 0xFF in the top byte.
    EXPECT_EQ(r.Reserved0_1, 0xFF0F0E0D0C0B0A09ull);

    CtlInfo c;
    c.from_bytes(Bytes{0, 0, 0xFF, 0xFF, 0x77});
    EXPECT_EQ(c.hashtype, 0);
    EXPECT_EQ(c.loadtype, 0);
    EXPECT_EQ(c.baudratectrl, 0xFFFF);
    EXPECT_EQ(c.to_bytes(), (Bytes{0, 0, 0xFF, 0xFF}));
}

TEST(HeadRecords, ShortBufferFailsAndChangesNothing) {
    VersionInfo v;
    EXPECT_THROW(v.from_bytes(Bytes(15, 0xAA)), std::out_of_range);
    EXPECT_EQ(v.to_bytes(), VersionInfo{}.to_bytes());
    CtlInfo c;
    EXPECT_THROW(c.from_bytes(Bytes(3, 0xAA)), std::out_of_range);
    EXPECT_EQ(c.hashtype, 0xEE);
    ReservedArea r;
    EXPECT_THROW(r.from_bytes(Bytes(15, 0xAA)), std::out_of_range);
    EXPECT_EQ(r.ReservedAreaId, 0u);
}

TEST(FlagWord, BitsOfByteZero) {
    EXPECT_EQ(ImageHeadReserve0{}.to_bytes(), Zeros(4));

    ImageHeadReserve0 all;
    all.set_is_sha224(1);
    all.set_pullup_qspi(1);
    all.update_dribble_cfg(1, 1);
    // Pull-up is bit 0, dribble enable is bit 1, current-valid is bit 2 and SHA-224 is bit 7, so 1
    // + 2 + 4 + 0x80 = 0x87.
    EXPECT_EQ(all.to_bytes(), (Bytes{0x87, 0, 0, 0}));
    EXPECT_EQ(all.reserved0, 0x87u);

    ImageHeadReserve0 off;
    // The first argument of update_dribble_cfg is the enable bit (0x02) and the second is the
    // current-valid bit (0x04).
    off.update_dribble_cfg(0, 1);
    EXPECT_EQ(off.to_bytes(), (Bytes{0x04, 0, 0, 0}));
    off.update_dribble_cfg(1, 0);
    EXPECT_EQ(off.to_bytes(), (Bytes{0x02, 0, 0, 0}));

    ImageHeadReserve0 low;
    low.set_pullup_qspi(2); // only the lowest bit counts
    low.set_is_sha224(3);
    EXPECT_EQ(low.to_bytes(), (Bytes{0x80, 0, 0, 0}));
    EXPECT_EQ(low.get_is_sha224(), 1);
}

TEST(FlagWord, ParseKeepsEveryBit) {
    ImageHeadReserve0 w;
    // 0x7A is 0111 1010: bit 1 and bits 3 to 6 are set, while bits 0, 2 and 7 are clear.
    w.from_bytes(Bytes{0x7A, 1, 2, 3, 0xEE});
    EXPECT_EQ(w.byte0_bit0_pullup_qspi, 0);
    EXPECT_EQ(w.byte0_bit1_dribble_dld_en, 1);
    EXPECT_EQ(w.byte0_bit1_dribble_cur_valid, 0);
    EXPECT_EQ(w.byte0_bit6_3, 0xF);
    EXPECT_EQ(w.byte0_bit7_is_sha224, 0);
    EXPECT_EQ(w.byte1, 1);
    EXPECT_EQ(w.byte2, 2);
    EXPECT_EQ(w.byte3, 3);
    EXPECT_EQ(w.to_bytes(), (Bytes{0x7A, 1, 2, 3}));

    EXPECT_THROW(w.from_bytes(Bytes{1, 2, 3}), std::out_of_range);
    EXPECT_EQ(w.to_bytes(), (Bytes{0x7A, 1, 2, 3}));
}

TEST(FlagWord, FieldWiderThanItsBitsCannotBeWritten) {
    ImageHeadReserve0 w;
    // Bits 3 to 6 can hold at most 0xF.
    w.byte0_bit6_3 = 0x10;
    EXPECT_THROW(w.to_bytes(), std::out_of_range);
}
