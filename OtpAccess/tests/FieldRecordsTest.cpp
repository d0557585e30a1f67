// The six eFuse field records: encoding, decoding, failures and the dump.
#include "OtpAccess/FieldRecords.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

#include "OtpTestLog.h"
#include "TestSupport/Logging.h"

using namespace OtpAccess;
using OtpAccessTest::kOwner;
using OtpAccessTest::kPrefix;

// The record sizes are 1, 1, 15, 1, 1 and 12 bytes. A new record has depth 0, no indent, and the
// owner name it was given.
TEST(FieldRecords, NewRecordsEncodeAsZeroBytesOfTheirSize) {
    auto check = [](const auto& record, std::size_t size) {
        SCOPED_TRACE(record.kTypeName);
        EXPECT_EQ(record.to_bytes(), Bytes(size, 0));
        EXPECT_EQ(record.IndDepth, 0);
        EXPECT_EQ(record.Indent, "");
        EXPECT_EQ(record.ModName, kOwner);
    };
    check(CtrlFlagsClass(kOwner), 1);
    check(CtrlBurnDisClass(kOwner), 1);
    check(HwTrimClass(kOwner), 15);
    check(HwDCXOClass(kOwner), 1);
    check(HwPlatBitsClass(kOwner), 1);
    check(EFuseBurnExist(kOwner), 12);
}

// Each flag keeps only its lowest bit. testflag is bit 0 and rsv1 is bit 7, giving 0x81. trimflag
// 2 sets nothing in bit 1 and dcxoflag 3 sets bit 2, giving 0x81 | 0x04 = 0x85.
TEST(FieldRecords, EncodingTakesOnlyTheBitsEachFormKeeps) {
    CtrlFlagsClass flags;
    flags.testflag = 1;
    flags.rsv1 = 1;
    EXPECT_EQ(flags.to_bytes(), Bytes{0x81});
    flags.trimflag = 2; // only the lowest bit counts
    flags.dcxoflag = 3;
    EXPECT_EQ(flags.to_bytes(), Bytes{0x85});

    HwPlatBitsClass plat;
    plat.download_bootpin_dis = 1;
    EXPECT_EQ(plat.to_bytes(), Bytes{0x20});

    CtrlBurnDisClass dis;
    dis.alldis = -1; // negative values count with their lowest bit too
    EXPECT_EQ(dis.to_bytes(), Bytes{0x01});

    // Byte fields keep their low eight bits, so 0x1FF is written as 0xFF in byte 0. trim_ldo_sim
    // is the last of the 15 bytes.
    HwTrimClass trim;
    trim.trim_ldo_io33 = 0x1FF;
    trim.trim_ldo_sim = 0x7A;
    Bytes want(15, 0);
    want[0] = 0xFF;
    want[14] = 0x7A;
    EXPECT_EQ(trim.to_bytes(), want);

    // Only the low byte is kept: 0x12A becomes 0x2A.
    HwDCXOClass dcxo;
    dcxo.trim_dcxo = 0x12A;
    EXPECT_EQ(dcxo.to_bytes(), Bytes{0x2A});

    EFuseBurnExist burn;
    for (auto& f : EFuseBurnExist::Fields()) burn.*f.member = 1;
    EXPECT_EQ(burn.to_bytes(), Bytes(12, 0x01));
}

// Unlike the other records, the burn list refuses values outside 0..255 at to_bytes instead of
// cutting them.
TEST(FieldRecords, BurnListRefusesAFieldThatIsNoByte) {
    for (FieldInt bad : {FieldInt{256}, FieldInt{-1}}) {
        EFuseBurnExist burn;
        burn.rsv2 = bad;
        EXPECT_THROW(burn.to_bytes(), std::out_of_range) << bad;
    }
}

// Bits above the low byte are ignored, so 0x1A5 decodes like 0xA5. That is binary 1010 0101, which
// sets bits 0, 2, 5 and 7: alldis, dcxodis, appdis and rsv1.
TEST(FieldRecords, BitRecordsDecodeTheLowByteOnly) {
    for (FieldInt data : {FieldInt{0xA5}, FieldInt{0x1A5}}) {
        CtrlBurnDisClass dis;
        dis.from_bytes(data);
        EXPECT_EQ(std::tie(dis.alldis, dis.trimdis, dis.dcxodis, dis.platdis, dis.aesdis, dis.appdis, dis.rsv0,
                           dis.rsv1),
                  std::make_tuple(1, 0, 1, 0, 0, 1, 0, 1))
            << data;
        EXPECT_EQ(dis.to_bytes(), Bytes{0xA5});
    }
    HwDCXOClass dcxo;
    dcxo.from_bytes(0x12A);
    EXPECT_EQ(dcxo.trim_dcxo, 0x2A);
}

// Byte records read their size from the start and ignore the rest, so 20 bytes fill all 15 trim
// bytes. When the input runs short, the fields before the first missing byte are set and later
// ones keep their values.
TEST(FieldRecords, ByteRecordsReadTheirSizeAndFailAtTheFirstMissingByte) {
    Bytes twenty(20);
    for (std::size_t i = 0; i < twenty.size(); ++i) twenty[i] = static_cast<std::uint8_t>(i + 1);
    HwTrimClass trim;
    trim.from_bytes(twenty);
    EXPECT_EQ(trim.to_bytes(), Bytes(twenty.begin(), twenty.begin() + 15));

    HwTrimClass shortTrim;
    shortTrim.trim_rf_bg = 0x55;         // byte 10: not reached
    shortTrim.trim_ldo_sim = 0x66;       // byte 14: not reached
    EXPECT_THROW(shortTrim.from_bytes(std::span(twenty).first(10)), std::out_of_range);
    EXPECT_EQ(shortTrim.trim_ldo_io33, 1);
    EXPECT_EQ(shortTrim.trim_ldo_fem, 10); // byte 9, the last one there
    EXPECT_EQ(shortTrim.trim_rf_bg, 0x55);
    EXPECT_EQ(shortTrim.trim_ldo_sim, 0x66);

    EFuseBurnExist burn;
    burn.from_bytes(Bytes{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0x80, 0x11});
    EXPECT_EQ(burn.to_bytes(), (Bytes{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0x80}));
    // An empty input fails on the first field, so the values from the parse just before it stay.
    EXPECT_THROW(burn.from_bytes(Bytes{}), std::out_of_range);
    EXPECT_EQ(burn.bCtrlFlagBits, 9); // nothing read, nothing changed
}

// Reset clears only the values. Depth 2 is eight spaces, and a negative depth gives an empty
// indent.
TEST(FieldRecords, ResetClearsValuesAndKeepsNameAndIndent) {
    HwPlatBitsClass plat(kOwner);
    plat.from_bytes(0xFF);
    plat.UpdateIndent(2);
    plat.Reset();
    EXPECT_EQ(plat.to_bytes(), Bytes{0});
    EXPECT_EQ(plat.Indent, "        ");
    EXPECT_EQ(plat.IndDepth, 2);
    EXPECT_EQ(plat.ModName, kOwner);
    plat.UpdateIndent(-1);
    EXPECT_EQ(plat.Indent, "");
}

// The lookup is exact and case-sensitive; a name the record lacks gives a null pointer.
TEST(FieldRecords, FieldsAreFoundByTheirExactNames) {
    HwPlatBitsClass plat;
    ASSERT_NE(plat.Field("security_booten"), nullptr);
    *plat.Field("security_booten") = 1;
    EXPECT_EQ(plat.security_booten, 1);
    EXPECT_EQ(plat.Field("rsv0"), nullptr); // the platform bits have rsv1 and rsv2 only
    EXPECT_EQ(plat.Field("Security_booten"), nullptr);
    HwTrimClass trim;
    EXPECT_NE(trim.Field("trim_auxadc_dcofst"), nullptr);
}

// The header is written at the record's indent and each field four spaces deeper, as lowercase hex
// after 0x. A depth of 1 gives 4 and 8 spaces. Nothing is logged at any other level, so the line
// counts match.
TEST(FieldRecords, DumpWritesTheHeaderAndOneLinePerFieldOneLevelDeeper) {
    OtpAccessTest::RegisterOwner();
    TestSupport::LogCapture capture;
    CtrlFlagsClass flags(kOwner);
    flags.testflag = 1;
    flags.UpdateIndent(1);
    flags.DumpValue();
    HwDCXOClass dcxo(kOwner);
    dcxo.trim_dcxo = 0xAB;
    dcxo.DumpValue();
    dcxo.PrintObjVar("trim_none");
    const std::vector<std::string> want = {
        kPrefix + "    CtrlFlagsClass:",    kPrefix + "        testflag=0x1", kPrefix + "        trimflag=0x0",
        kPrefix + "        dcxoflag=0x0",   kPrefix + "        platflag=0x0", kPrefix + "        aesflag=0x0",
        kPrefix + "        appflag=0x0",    kPrefix + "        rsv0=0x0",     kPrefix + "        rsv1=0x0",
        kPrefix + "HwDCXOClass:",           kPrefix + "    trim_dcxo=0xab",   kPrefix + "PrintObjVar trim_none failed",
    };
    EXPECT_EQ(capture.At(Journal::Level::Info), want);
    EXPECT_EQ(capture.lines().size(), want.size());
}
