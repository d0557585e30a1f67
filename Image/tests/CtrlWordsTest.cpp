/*
 * Tests the two 4-byte download control words: BRDldUpgCtrl, which carries two wait counts, and
 * AgDldUpgCtrl, which carries AP and CP flash sizes in MiB; in both the last byte is a checksum.
 * AgDldUpgCtrl's setters return ParameterError for sizes the word cannot carry, while to_bytes
 * throws std::out_of_range for any field already out of range, whether a setter or a direct write
 * put it there.
 */
#include "Image/CtrlWords.h"

#include "SharedDefs/ErrorCodes.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Image;
using namespace ImageTest;
using SharedDefs::ParameterError;

namespace {
constexpr std::int64_t MiB = 0x100000;
}

TEST(BRDldUpgCtrl, DefaultsWaitsAndClear) {
    BRDldUpgCtrl w;
    // The last byte is the low byte of the sum shown in the comment below: the defaults give 5 +
    // 15 + 5 + 10 = 0x23, and waits 20 and 30 give 5 + 15 + 20 + 30 = 0x46.
    EXPECT_EQ(w.to_bytes(), (Bytes{0xF5, 0x05, 0x0A, 0x23}));
    w.SetWait100msCnt(20, 30);
    EXPECT_EQ(w.to_bytes(), (Bytes{0xF5, 0x14, 0x1E, 0x46}));
    w.clear();
    EXPECT_EQ(w.to_bytes(), Zeros(4));
}

TEST(BRDldUpgCtrl, WaitAboveAByteCannotBeWritten) {
    BRDldUpgCtrl w;
    w.SetWait100msCnt(256, 0);
    EXPECT_THROW(w.to_bytes(), std::out_of_range);
    w.SetWait100msCnt(-1, 0);
    EXPECT_THROW(w.to_bytes(), std::out_of_range);
    w.SetWait100msCnt(255, 255); // checksum wraps: 5 + 15 + 255 + 255 = 0x212
    EXPECT_EQ(w.to_bytes(), (Bytes{0xF5, 0xFF, 0xFF, 0x12}));
}

TEST(AgDldUpgCtrl, GoldenWords) {
    struct Case {
        std::int64_t ap, cp;
        Bytes expected;
    };
    // Byte 1 holds the AP size in MiB and the first byte's high nibble holds the CP size, with 0
    // and 15 both giving 15. The checksum is the sum of both nibbles and byte 1, e.g. 6 + 1 + 4 =
    // 0x0B, or 6 + 15 + 255 = 0x114, which keeps 0x14.
    const Case cases[] = {
        {4 * MiB, 1 * MiB, {0x16, 0x04, 0x00, 0x0B}},  // the defaults
        {8 * MiB, 2 * MiB, {0x26, 0x08, 0x00, 0x10}},
        {4 * MiB, 0, {0xF6, 0x04, 0x00, 0x19}},        // CP without space
        {4 * MiB, 15 * MiB, {0xF6, 0x04, 0x00, 0x19}}, // same word as no space
        {255 * MiB, 15 * MiB, {0xF6, 0xFF, 0x00, 0x14}}, // largest sizes that fit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ap);
        AgDldUpgCtrl w;
        EXPECT_EQ(w.SetAPFlhSize(c.ap), 0);
        EXPECT_EQ(w.SetCPFlhSize(c.cp), 0);
        EXPECT_EQ(w.to_bytes(), c.expected);
        EXPECT_EQ(w.ChkSum, c.expected[3]);
    }
    EXPECT_EQ(AgDldUpgCtrl{}.to_bytes(), (Bytes{0x16, 0x04, 0x00, 0x0B}));
}

// Sizes the word cannot carry are refused by the setter and leave it as it was.
TEST(AgDldUpgCtrl, RefusedSizesLeaveTheWord) {
    const struct {
        const char* what;
        bool ap;
        std::int64_t bytes;
    } cases[] = {
        {"AP not whole MiB", true, 3 * MiB / 2},
        {"CP not whole MiB", false, 3 * MiB / 2},
        {"AP 256 MiB", true, 256 * MiB},
        {"AP 1 GiB", true, 1024 * MiB},
        {"CP 16 MiB", false, 16 * MiB},
        {"CP 64 MiB", false, 64 * MiB},
        {"AP negative", true, -MiB},
        {"CP negative", false, -MiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AgDldUpgCtrl w;
        ASSERT_EQ(w.SetAPFlhSize(8 * MiB), 0);
        ASSERT_EQ(w.SetCPFlhSize(2 * MiB), 0);
        EXPECT_EQ(c.ap ? w.SetAPFlhSize(c.bytes) : w.SetCPFlhSize(c.bytes), ParameterError);
        // This is the word built from the 8 and 2 MiB set above, unchanged by the refused call.
        EXPECT_EQ(w.to_bytes(), (Bytes{0x26, 0x08, 0x00, 0x10}));
    }
}

TEST(AgDldUpgCtrl, ZeroApSizeIsRefused) {
    AgDldUpgCtrl w;
    EXPECT_EQ(w.SetAPFlhSize(0), ParameterError);
}

TEST(AgDldUpgCtrl, ClearThenNoSpace) {
    AgDldUpgCtrl w;
    w.clear();
    EXPECT_EQ(w.to_bytes(), Zeros(4));
    EXPECT_EQ(w.SetCPFlhSize(0), 0);
    EXPECT_EQ(w.CPFlashSizeMB, AgDldUpgCtrl::CPFlashNoSpaceVal);
}

// Direct writes bypass the setters, so the range is checked again at serialisation: CP up to 15
// and AP up to 255.
TEST(AgDldUpgCtrl, FieldsWrittenDirectlyAreStillRangeChecked) {
    AgDldUpgCtrl w;
    w.CPFlashSizeMB = 16;
    EXPECT_THROW(w.to_bytes(), std::out_of_range);
    w.CPFlashSizeMB = 1;
    w.APFlashSizeMB = 256;
    EXPECT_THROW(w.to_bytes(), std::out_of_range);
}
