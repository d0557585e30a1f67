#include "SharedDefs/Constants.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/StrFormat.h"

#include <gtest/gtest.h>

using namespace SharedDefs;

namespace {

struct Record {
    long long ap_flash_size;
    long long cp_flash_size;
    long long cp_flash_base_addr;
};

// Puts the built-in layout back so each test starts from the load-time values.
class FlashLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ConstUpdateFromValues(FlashLayoutValues{}); }
    void TearDown() override { ConstUpdateFromValues(FlashLayoutValues{}); }
};

TEST_F(FlashLayoutTest, DefaultsAndChangeBits) {
    EXPECT_EQ(APFlashMaxSize.load(), 0x400000u);
    EXPECT_EQ(CPFlashMaxSize.load(), 0x100000u);
    EXPECT_EQ(CPFlashBaseAddr.load(), 0x8800000u);

    EXPECT_EQ(ConstUpdateFromCfg(Record{0x400000, 0x100000, 0x8800000}), 0);
    EXPECT_EQ(ConstUpdateFromCfg(Record{0x400000, 0x100000, 0x9000000}), 4);
    EXPECT_EQ(CPFlashBaseAddr.load(), 0x9000000u);
    EXPECT_EQ(ConstUpdateFromCfg(Record{0x800000, 0x200000, 0x8800000}), 7);
    EXPECT_EQ(ConstUpdateFromCfg(Record{0x800000, 0x200000, 0x8800000}), 0);
}

TEST_F(FlashLayoutTest, ZeroIsTakenAsGiven) {
    EXPECT_EQ(ConstUpdateFromCfg(Record{0x400000, 0, 0x8800000}), 2);
    EXPECT_EQ(CPFlashMaxSize.load(), 0u);
}

TEST(Constants, ValuesOthersRelyOn) {
    EXPECT_EQ(AgTermMdReset, 0);
    EXPECT_EQ(AgTermMdPwrOff, 1);
    EXPECT_EQ(AgTermMdRstDldBoot, 2);
    EXPECT_EQ(gMaxDldFileNum, 20);
    EXPECT_EQ(gMaxPkgFlxNum, 20);
    EXPECT_EQ(gMaxMVRGDNum, 50);
    EXPECT_EQ(TestProtocolMagic.size(), 7u);
}

TEST(StrFormat, FormatsLikePrintf) {
    EXPECT_EQ(StrFormat("ret=0x%08x", 0x1001), "ret=0x00001001");
    EXPECT_EQ(StrFormat("%s-%d", "a", -3), "a--3");
    EXPECT_EQ(StrFormat("%s", ""), "");
    std::string longText(5000, 'x');
    EXPECT_EQ(StrFormat("%s!", longText.c_str()).size(), 5001u);
}

} // namespace
