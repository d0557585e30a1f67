// The 148-byte eFuse image: layout, digest, parse of short and long data, dump.
#include "OtpAccess/LPCEFuseRWCell.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "OtpTestLog.h"
#include "SharedDefs/Bytes.h"
#include "TestSupport/Logging.h"

using namespace OtpAccess;
using OtpAccessTest::kOwner;
using OtpAccessTest::kPrefix;

namespace {

// Bytes 1, 2, 3, ... (wrapping), so every offset is told apart.
Bytes Pattern(std::size_t n) {
    // For n up to 255 each byte equals its offset plus one. For example, offset 104 holds 105, or
    // 0x69.
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i + 1);
    return b;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// Lowercase hex of the digest that UpdateHash stores in a new, zero-filled image.
const char kZeroImageDigest[] = "5b517952cbe9c4c147bc3f3434f9d82409e76d09ea58905aefe7fb5415912d9a";

class EFuseImageTest : public ::testing::Test {
protected:
    // Registering the owner gives its log lines the kPrefix prefix that the expectations compare
    // against.
    void SetUp() override { OtpAccessTest::RegisterOwner(); }
    TestSupport::LogCapture capture;
};

} // namespace

// Before UpdateHash the 32 digest bytes are zeros as well. After it, only those 32 change.
TEST_F(EFuseImageTest, NewImageIsZeroAndItsDigestIsThatOfTheZeroImage) {
    LPCEFuseRWCell image(kOwner);
    EXPECT_EQ(image.raw_bytes(), Bytes(116, 0));
    EXPECT_EQ(image.to_bytes(), Bytes(148, 0)); // digest zero until UpdateHash
    image.UpdateHash();
    const Bytes out = image.to_bytes();
    EXPECT_EQ(Slice(out, 0, 116), Bytes(116, 0));
    EXPECT_EQ(SharedDefs::HexLower(Slice(out, 116, 148)), kZeroImageDigest);
}

// Round trip and short data: what each length leaves in the image. The image
// starts from a known earlier parse, so fields the parse does not reach are
// seen to keep their values.
TEST_F(EFuseImageTest, ParseTakesWhatIsThereAndFailsWhereAFixedAreaRunsOut) {
    // written is the image's to_bytes after the parse, or nothing when it is not checked.
    // burnListKept means the burn list still holds 0xEE from the earlier parse.
    struct Case {
        std::size_t len;
        bool tooShortLine;
        bool fails;
        std::optional<Bytes> written; // to_bytes after the parse
        std::size_t pubkeyLen, hashLen;
        bool burnListKept;
    };
    const Bytes input = Pattern(200);
    // At 200 bytes only the first 148 are kept. At 130 the digest has 130 − 116 = 14 bytes, and at
    // 116 it has none. At 100 the key gets 100 − 40 = 60 bytes before the empty burn list throws,
    // so the old 32-byte digest stays. At 0 the first field fails and nothing changes.
    const Case cases[] = {
        {200, false, false, Slice(input, 0, 148), 64, 32, false},
        {148, false, false, Slice(input, 0, 148), 64, 32, false},
        {130, true, false, Slice(input, 0, 130), 64, 14, false},
        {116, true, false, Slice(input, 0, 116), 64, 0, false},
        {100, true, true, std::nullopt, 60, 32, true},
        {0, true, true, std::nullopt, 64, 32, true},
    };
    const Bytes earlier(148, 0xEE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.len);
        capture.clear();
        LPCEFuseRWCell image(kOwner);
        image.from_bytes(earlier);
        const auto data = std::span(input).first(c.len);
        if (c.fails) {
            EXPECT_THROW(image.from_bytes(data), std::out_of_range);
        } else {
            image.from_bytes(data);
        }
        const auto errors = capture.At(Journal::Level::Error);
        if (c.tooShortLine) {
            EXPECT_EQ(errors, std::vector<std::string>{kPrefix + "efuse data len " + std::to_string(c.len) +
                                                       ", too short."});
        } else {
            EXPECT_TRUE(capture.lines().empty());
        }
        if (c.written) {
            EXPECT_EQ(image.to_bytes(), *c.written);
        }
        EXPECT_EQ(image.aECDSAPubkey.size(), c.pubkeyLen);
        EXPECT_EQ(image.HashValue.size(), c.hashLen);
        // input[104] is the pattern byte 105, the first byte of the burn list.
        EXPECT_EQ(image.tEFuseBurnExist.bCtrlFlagBits, c.burnListKept ? 0xEE : input[104]);
    }
}

// The fields before the burn list are set before it throws. The digest keeps the zeros of a new
// image.
TEST_F(EFuseImageTest, PartialParseSetsTheAreasBeforeTheFailure) {
    const Bytes input = Pattern(100);
    LPCEFuseRWCell image(kOwner);
    EXPECT_THROW(image.from_bytes(input), std::out_of_range);
    EXPECT_EQ(image.tHwTrim.trim_ldo_io33, input[2]);
    EXPECT_EQ(image.aSwAppSpare, Slice(input, 24, 40));
    EXPECT_EQ(image.aECDSAPubkey, Slice(input, 40, 100));
    EXPECT_EQ(image.HashValue, Bytes(32, 0));

    LPCEFuseRWCell upToDcxo(kOwner);
    // Eighteen bytes reach the DCXO byte at offset 17, then fail on the platform bits at offset
    // 18, which therefore stay zero.
    EXPECT_THROW(upToDcxo.from_bytes(std::span(input).first(18)), std::out_of_range);
    EXPECT_EQ(upToDcxo.tDCXO.trim_dcxo, input[17]);
    EXPECT_EQ(upToDcxo.tHWPlatBits.to_bytes(), Bytes{0});
}

TEST_F(EFuseImageTest, FieldsSitAtTheirOffsets) {
    Bytes data(148, 0);
    data[0] = 0x81;
    LPCEFuseRWCell image(kOwner);
    image.from_bytes(data);
    EXPECT_EQ(image.tCtrlFlagBits.testflag, 1);
    EXPECT_EQ(image.tCtrlFlagBits.rsv1, 1);
    EXPECT_EQ(image.tCtrlFlagBits.trimflag, 0);
    EXPECT_EQ(image.tEFuseBurnExist.to_bytes(), Bytes(12, 0));

    // One marker per area, read back through the named fields.
    data = Bytes(148, 0);
    data[1] = 0x02;   // trimdis
    data[16] = 0x33;  // trim_ldo_sim
    data[17] = 0x44;  // trim_dcxo
    data[18] = 0x08;  // download_disable
    data[19] = 0x55;  // platform spare
    data[39] = 0x66;  // last application spare byte
    data[103] = 0x77; // last key byte
    data[112] = 0x01; // bECDSAPubkey
    data[147] = 0x88; // last digest byte
    image.from_bytes(data);
    EXPECT_EQ(image.tCtrlDisBits.trimdis, 1);
    EXPECT_EQ(image.tHwTrim.trim_ldo_sim, 0x33);
    EXPECT_EQ(image.tDCXO.trim_dcxo, 0x44);
    EXPECT_EQ(image.tHWPlatBits.download_disable, 1);
    EXPECT_EQ(image.aHWPlatSpare[0], 0x55);
    EXPECT_EQ(image.aSwAppSpare[15], 0x66);
    EXPECT_EQ(image.aECDSAPubkey[63], 0x77);
    EXPECT_EQ(image.tEFuseBurnExist.bECDSAPubkey, 1);
    EXPECT_EQ(image.HashValue[31], 0x88);
}

// Twenty bytes are cut to the 16 that fit, giving 116. Ten bytes are written as they are, giving
// 110 raw bytes and 142 with the 32-byte digest.
TEST_F(EFuseImageTest, ByteAreasAreCutButNotFilled) {
    LPCEFuseRWCell image(kOwner);
    image.aSwAppSpare = Bytes(20, 0xAA);
    EXPECT_EQ(image.raw_bytes().size(), 116u);
    image.aSwAppSpare = Bytes(10, 0xAA);
    EXPECT_EQ(image.raw_bytes().size(), 110u);
    EXPECT_EQ(image.to_bytes().size(), 142u);
}

// The bad value fails inside raw_bytes, so to_bytes and UpdateHash fail with it, and the digest is
// not replaced.
TEST_F(EFuseImageTest, BurnListFieldThatIsNoByteFailsSerialisationAndDigest) {
    LPCEFuseRWCell image(kOwner);
    image.tEFuseBurnExist.bAES = 256;
    EXPECT_THROW(image.raw_bytes(), std::out_of_range);
    EXPECT_THROW(image.to_bytes(), std::out_of_range);
    EXPECT_THROW(image.UpdateHash(), std::out_of_range);
    EXPECT_EQ(image.HashValue, Bytes(32, 0));
}

// The 63 lines are the image header, then CtrlFlags with 8 fields and CtrlDis with 8, HwTrim with
// 15, DCXO with 1 and the platform bits with 8. Then come three byte areas, the burn list with 12
// fields, and the digest.
TEST_F(EFuseImageTest, DumpWritesSixtyThreeLinesAtFixedDepths) {
    LPCEFuseRWCell image(kOwner);
    image.from_bytes(Pattern(148));
    image.UpdateIndent(3); // indents only the next header line
    image.DumpValue();
    auto lines = capture.At(Journal::Level::Info);
    ASSERT_EQ(lines.size(), 63u);
    // Depth 3 is twelve spaces, used only for this header line.
    EXPECT_EQ(lines[0], kPrefix + "            LPCEFuseRWCell:");
    EXPECT_EQ(lines[1], kPrefix + "    CtrlFlagsClass:");
    EXPECT_EQ(lines[2], kPrefix + "        testflag=0x1");
    EXPECT_EQ(lines[37], kPrefix + "    HwPlatBitsClass:");
    // The platform spare is pattern bytes 19 to 23, holding 20 to 24, or 0x14 to 0x18.
    EXPECT_EQ(lines[46], kPrefix + "    aHWPlatSpare=b'\\x14\\x15\\x16\\x17\\x18'");
    EXPECT_EQ(lines[49], kPrefix + "    EFuseBurnExist:");
    EXPECT_EQ(lines[50], kPrefix + "        bCtrlFlagBits=0x69");
    // The digest starts at offset 116, whose pattern byte is 117, or 0x75.
    EXPECT_EQ(lines[62].rfind(kPrefix + "    HashValue=b'\\x75\\x76", 0), 0u);

    capture.clear();
    // The first dump reset the depth to 0, so this header has no indent. Omit drops the digest
    // line, leaving the burn list's last byte, 116 or 0x74, as the final line.
    image.DumpValue(HashLine::Omit);
    lines = capture.At(Journal::Level::Info);
    ASSERT_EQ(lines.size(), 62u);
    EXPECT_EQ(lines[0], kPrefix + "LPCEFuseRWCell:");
    EXPECT_EQ(lines.back(), kPrefix + "        rsv2=0x74");
}
