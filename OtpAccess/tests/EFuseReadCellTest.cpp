// The eFuse read request and the digest check of a read reply.
#include "OtpAccess/EFuseReadCell.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "OtpAccess/LPCEFuseRWCell.h"
#include "OtpTestLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"

using namespace OtpAccess;
using OtpAccessTest::kOwner;
using OtpAccessTest::kPrefix;

// Reserved is written as four little-endian bytes, so 0x0102 gives 02 01 00 00. Values outside
// 0..0xFFFFFFFF are accepted by Assign and only throw at to_bytes.
TEST(EFuseReadCell, RequestIsTheReservedWordLittleEndian) {
    LPCEFuseReadCell cell;
    EXPECT_EQ(cell.to_bytes(), (Bytes{0, 0, 0, 0}));
    cell.Assign(0x0102);
    EXPECT_EQ(cell.to_bytes(), (Bytes{0x02, 0x01, 0, 0}));
    cell.Assign(0xFFFFFFFF);
    EXPECT_EQ(cell.to_bytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    cell.Reset();
    EXPECT_EQ(cell.to_bytes(), (Bytes{0, 0, 0, 0}));
    for (std::int64_t bad : {std::int64_t{1} << 32, std::int64_t{-1}}) {
        cell.Assign(bad);
        EXPECT_THROW(cell.to_bytes(), std::out_of_range) << bad;
    }
}

class ReadReplyCheck : public ::testing::Test {
protected:
    // Builds a reply whose digest matches: the key gets the bytes i*7, two record fields are set,
    // UpdateHash runs, and the full 148 bytes are kept as good.
    void SetUp() override {
        OtpAccessTest::RegisterOwner();
        LPCEFuseRWCell image(kOwner);
        for (std::size_t i = 0; i < image.aECDSAPubkey.size(); ++i)
            image.aECDSAPubkey[i] = static_cast<std::uint8_t>(i * 7);
        image.tHwTrim.trim_tsensor = 0x5C;
        image.tEFuseBurnExist.bECDSAPubkey = 1;
        image.UpdateHash();
        good = image.to_bytes();
    }
    Bytes good;
    TestSupport::LogCapture capture;
};

// Bytes after the reply are ignored, because the parse takes at most 32 digest bytes from offset
// 116.
TEST_F(ReadReplyCheck, IntactReplyPassesSilently) {
    EXPECT_EQ(CheckEFuseReadRspCell(kOwner, good), 0);
    Bytes longer = good;
    longer.push_back(0xAB);
    longer.push_back(0xCD);
    EXPECT_EQ(CheckEFuseReadRspCell(kOwner, longer), 0);
    EXPECT_TRUE(capture.lines().empty());
}

// Every bit of the reply is kept by the parse, so flipping any one changes either the raw bytes or
// the stored digest. A zero-filled reply fails as well, since its stored digest differs from the
// digest of its raw bytes.
TEST_F(ReadReplyCheck, AnyFlippedBitFailsSilently) {
    for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
        Bytes bad = good;
        bad[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        ASSERT_EQ(CheckEFuseReadRspCell(kOwner, bad), SharedDefs::CmdParaError) << "bit " << bit;
    }
    EXPECT_EQ(CheckEFuseReadRspCell(kOwner, Bytes(148, 0)), SharedDefs::CmdParaError);
    EXPECT_TRUE(capture.lines().empty());
}

// At 130 bytes the parse succeeds with only 14 digest bytes, which cannot equal a full digest, so
// the check returns CmdParaError. At 100 bytes the out_of_range from the parse passes out of the
// check, and both lengths are logged first.
TEST_F(ReadReplyCheck, ShortRepliesAreLoggedUnderTheGivenName) {
    EXPECT_EQ(CheckEFuseReadRspCell(kOwner, std::span(good).first(130)), SharedDefs::CmdParaError);
    EXPECT_THROW(CheckEFuseReadRspCell(kOwner, std::span(good).first(100)), std::out_of_range);
    EXPECT_EQ(capture.At(Journal::Level::Error),
              (std::vector<std::string>{kPrefix + "efuse data len 130, too short.",
                                        kPrefix + "efuse data len 100, too short."}));
}
