/*
 * Tests of the 192-byte image body descriptor: its bytes when new, where each field lands, the
 * refusal of a digest, signature or key of the wrong length, the padding of a P-224 public key,
 * the one control-word slot shared by two kinds of control word, and parsing and serialising.
 * kNewBody is the fresh descriptor's expected bytes, and several tests compare against it to show
 * that a refused call changed nothing.
 */
#include "Image/BodyDesc.h"

#include "SharedDefs/ErrorCodes.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Image;
using namespace ImageTest;
using SharedDefs::ParameterError;

namespace {

// Sixteen leading bytes, then 176 zeros, for 192 bytes in all.
const Bytes kNewBody = Cat({{0x49, 0x4D, 0x42, 0x4F, 0, 0, 0, 0, 0, 0, 0x01, 0x04, 0, 0, 0, 0}, Zeros(176)});

// The four bytes at offset 16 of the serialised descriptor, the slot that a single control word
// occupies.
Bytes Slot(const ImagebodyInfo& b) { return Slice(b.to_bytes(), 16, 4); }

// n bytes counting up from first and wrapping past 255, so a shifted or swapped field shows up as
// a wrong run.
Bytes Pattern(std::size_t n, std::uint8_t first) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

} // namespace

TEST(ImagebodyInfo, NewDescriptor) {
    ImagebodyInfo b;
    EXPECT_EQ(b.to_bytes(), kNewBody);
    EXPECT_EQ(b.lenth(), 192u);
}

TEST(ImagebodyInfo, FieldsLandAtTheirOffsets) {
    ImagebodyInfo b;
    b.SetIdentifier(DKBIDENTIFIER);
    b.SetBurnAddr(0x00812345);
    b.imagesize = 0x1000;
    b.SetHashValue(Pattern(32, 0x10));
    b.SetSign(Pattern(64, 0x40));
    b.SetPubkey(Pattern(64, 0x90));
    Bytes out = b.to_bytes();
    ASSERT_EQ(out.size(), 192u);
    // The burn address 0x00812345 appears little-endian as 45 23 81 00 in bytes 4 to 7, and
    // imagesize 0x1000 as 00 10 00 00 in bytes 12 to 15.
    EXPECT_EQ(Slice(out, 0, 16), (Bytes{0x49, 0x42, 0x4B, 0x44, 0x45, 0x23, 0x81, 0, 0, 0, 1, 4, 0, 0x10, 0, 0}));
    EXPECT_EQ(Slice(out, 32, 32), Pattern(32, 0x10));
    EXPECT_EQ(Slice(out, 64, 64), Pattern(64, 0x40));
    EXPECT_EQ(Slice(out, 128, 64), Pattern(64, 0x90));
    EXPECT_EQ(b.GetIdentifier(), DKBIDENTIFIER);
    EXPECT_EQ(b.GetBurnAddr(), 0x00812345u);
    EXPECT_EQ(Bytes(b.GetEcdsaSign().begin(), b.GetEcdsaSign().end()), Pattern(64, 0x40));
}

// A short digest, signature or key can never shorten the descriptor.
TEST(ImagebodyInfo, MaterialOfTheWrongLengthIsRefused) {
    ImagebodyInfo b;
    EXPECT_THROW(b.SetHashValue(Bytes(28, 1)), std::invalid_argument);
    EXPECT_THROW(b.SetSign(Bytes(56, 1)), std::invalid_argument);
    EXPECT_THROW(b.SetPubkey(Bytes(65, 1)), std::invalid_argument);
    EXPECT_EQ(b.to_bytes(), kNewBody);
}

TEST(ImagebodyInfo, PubKeyBytesOverWrite) {
    ImagebodyInfo b;
    // With true, a 56-byte P-224 key gets 8 zero bytes to reach 64, and any other length throws;
    // with false, every length comes back unchanged.
    EXPECT_EQ(b.PubKeyBytesOverWrite(Pattern(56, 1), true), Cat({Pattern(56, 1), Zeros(8)}));
    try {
        b.PubKeyBytesOverWrite(Bytes(64, 1), true);
        FAIL() << "64-byte key accepted as P-224";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "imgbd pubkey_org 64 not match 448");
    }
    EXPECT_THROW(b.PubKeyBytesOverWrite(Bytes(40, 1), true), std::invalid_argument);
    EXPECT_EQ(b.PubKeyBytesOverWrite(Pattern(64, 3), false), Pattern(64, 3));
    EXPECT_EQ(b.PubKeyBytesOverWrite(Pattern(10, 3), false), Pattern(10, 3));
}

TEST(ImagebodyInfo, ControlWordSlotHoldsAtMostOneWord) {
    ImagebodyInfo b;
    BRDldUpgCtrl br;
    br.SetWait100msCnt(20, 30);
    ASSERT_EQ(b.SetBRDldUpgCtrl(br, 1), 0);
    EXPECT_EQ(Slot(b), (Bytes{0xF5, 0x14, 0x1E, 0x46}));

    // While one kind holds the slot, installing the other kind is refused, and the slot and that
    // kind's flag stay as they were.
    EXPECT_EQ(b.SetAgDldUpgCtrl(AgDldUpgCtrl{}, 1), ParameterError);
    EXPECT_EQ(Slot(b), (Bytes{0xF5, 0x14, 0x1E, 0x46}));
    EXPECT_EQ(b.bAgDldUpgCtrlSetFlag, 0);
    EXPECT_EQ(b.SetAgDldUpgCtrl(std::nullopt, 0), 0); // clearing the other kind is fine

    ASSERT_EQ(b.SetBRDldUpgCtrl(std::nullopt, 0), 0);
    EXPECT_EQ(Slot(b), Zeros(4));

    ASSERT_EQ(b.SetAgDldUpgCtrl(AgDldUpgCtrl{}, 1), 0);
    EXPECT_EQ(Slot(b), (Bytes{0x16, 0x04, 0x00, 0x0B}));
    EXPECT_EQ(b.SetBRDldUpgCtrl(BRDldUpgCtrl{}, 1), ParameterError);
    EXPECT_EQ(Slot(b), (Bytes{0x16, 0x04, 0x00, 0x0B}));

    // Flag 1 with no word has nothing to install, so the call is refused.
    EXPECT_EQ(b.SetBRDldUpgCtrl(std::nullopt, 1), ParameterError); // no word to install
}

TEST(ImagebodyInfo, FlagOtherThanOneStoresTheWordButLeavesTheSlotEmpty) {
    ImagebodyInfo b;
    // A flag of 2 is recorded, but only 1 writes the slot, so the other kind can still take it
    // afterwards.
    ASSERT_EQ(b.SetBRDldUpgCtrl(BRDldUpgCtrl{}, 2), 0);
    EXPECT_EQ(b.bBRDldUpgCtrlSetFlag, 2);
    EXPECT_EQ(Slot(b), Zeros(4));
    EXPECT_EQ(b.SetAgDldUpgCtrl(AgDldUpgCtrl{}, 1), 0);
    EXPECT_EQ(Slot(b), (Bytes{0x16, 0x04, 0x00, 0x0B}));
}

TEST(ImagebodyInfo, ParseThenSerialiseKeepsTheSlot) {
    Bytes in = Pattern(192, 7);
    ImagebodyInfo b;
    // The extra trailing byte is ignored: serialising gives back exactly the 192 bytes read, and
    // parsing sets neither control-word flag.
    b.from_bytes(Cat({in, Bytes{0xEE}}));
    EXPECT_EQ(b.to_bytes(), in);
    EXPECT_EQ(b.bBRDldUpgCtrlSetFlag, 0);
    EXPECT_EQ(b.bAgDldUpgCtrlSetFlag, 0);
}

TEST(ImagebodyInfo, ShortBufferFailsAndChangesNothing) {
    ImagebodyInfo b;
    // 191 bytes, one short, throw before any field changes.
    EXPECT_THROW(b.from_bytes(Bytes(191, 0xAB)), std::out_of_range);
    EXPECT_EQ(b.to_bytes(), kNewBody);
}
