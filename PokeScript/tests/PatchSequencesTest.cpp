/*
 * Checks the fixed sequences by the lines they print to standard output and by slices of the bytes
 * they return. The RTL and FPGA packages are checked at the header, at the run of operation pairs,
 * at the first instructions and at the final 32-byte block. The FPGA package is also compared with
 * the RTL package over their shared records.
 */
#include "PokeScript/PatchSequences.h"

#include <gtest/gtest.h>

using namespace PokeScript;

namespace {

// The header for one instruction, then 32 zero bytes: the 4-byte NOP and its 28-byte pad, 48 bytes
// in all.
const Bytes kDefaultPackage = [] {
    Bytes b = {0x31, 0x50, 0x50, 0x47, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    b.resize(48, 0);
    return b;
}();

Bytes Slice(const Bytes& b, std::size_t from, std::size_t len) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + len));
}

} // namespace

TEST(PatchSequences, GppTestIsTheDefaultPackageWithThreeLines) {
    testing::internal::CaptureStdout();
    Bytes out = GppTest();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "warning!----->GppTest new pinlist \n"
              "warning!----->GppTest new pinlist not support now \n"
              "GppTestForTQ402 \n");
    EXPECT_EQ(out, kDefaultPackage);
    testing::internal::CaptureStdout();
    // A second call builds a new package with the same bytes; its output is captured only to keep
    // it off the console.
    EXPECT_EQ(GppTest(), out);
    testing::internal::GetCapturedStdout();
}

TEST(PatchSequences, ChipSequencesDifferOnlyInTheirLine) {
    testing::internal::CaptureStdout();
    Bytes tq403 = GppTestForTQ403();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GppTestForTQ403 \n");
    testing::internal::CaptureStdout();
    Bytes tq402 = GppTestForTQ402();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GppTestForTQ402 \n");
    EXPECT_EQ(tq403, tq402);
    EXPECT_EQ(tq402, kDefaultPackage);
}

TEST(PatchSequences, RtlSequenceLayout) {
    testing::internal::CaptureStdout();
    Bytes out = GppTestNewRTLQUMDA();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "warning!----->GppTest new pinlist \n");
    ASSERT_EQ(out.size(), 7700u);
    EXPECT_EQ(Slice(out, 0, 16),
              (Bytes{0x31, 0x50, 0x50, 0x47, 0x9C, 0, 0, 0, 0x2E, 0x02, 0, 0, 0, 0, 0, 0}));
    const Bytes opPair = {0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    // All 156 operations come first as 78 NOP and IGNORE_INST_TO pairs of 16 bytes each, ending at
    // offset 16 + 1248.
    for (std::size_t i = 0; i < 78; ++i)
        ASSERT_EQ(Slice(out, 16 + 16 * i, 16), opPair) << "pair " << i;
    // After the operations come the first run's NOP and then code 1 of its first write.
    EXPECT_EQ(Slice(out, 16 + 1248, 4), (Bytes{0, 0, 0, 0})); // INSTR_NOP of the first run
    EXPECT_EQ(Slice(out, 16 + 1248 + 4, 4), (Bytes{1, 0, 0, 0}));
    // Last record: INSTR_TEST_IF_NOT_ZERO_AND_SET, then 8 zero bytes.
    EXPECT_EQ(Slice(out, 7700 - 32, 32),
              (Bytes{0x0B, 0, 0, 0, 0x4C, 0x00, 0x08, 0x44, 0x00, 0x25, 0x09, 0x00,
                     0x64, 0x00, 0x08, 0x44, 0x00, 0xFF, 0x09, 0x00, 0x00, 0x25, 0x09, 0x00,
                     0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PatchSequences, FpgaSequenceLayout) {
    testing::internal::CaptureStdout();
    Bytes out = GppTestBackForFPGA();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "warning!----->GppTest new pinlist \n");
    ASSERT_EQ(out.size(), 7868u);
    // The counts are 156 operations and 0x237 = 567 instructions: the RTL package's 558 plus the
    // nine appended records.
    EXPECT_EQ(Slice(out, 4, 8), (Bytes{0x9C, 0, 0, 0, 0x37, 0x02, 0, 0}));
    Bytes tail = {0x0C, 0, 0, 0, 0xC1, 0x26, 0, 0, 0x03, 0, 0xAA, 0xAA};
    tail.resize(32, 0);
    EXPECT_EQ(Slice(out, 7868 - 32, 32), tail);
    // The RTL part is the same prefix, up to the end of its last record.
    testing::internal::CaptureStdout();
    Bytes rtl = GppTestNewRTLQUMDA();
    testing::internal::GetCapturedStdout();
    // Compares from offset 16 to where the RTL package's 8-byte pad begins, 7676 bytes; the header
    // is left out because the instruction counts differ.
    EXPECT_EQ(Slice(out, 16, 7700 - 8 - 16), Slice(rtl, 16, 7700 - 8 - 16));
}
