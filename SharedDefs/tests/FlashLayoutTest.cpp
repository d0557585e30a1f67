#include "SharedDefs/Constants.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/StrFormat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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
    const FlashLayoutValues start = CurrentFlashLayout();
    EXPECT_EQ(start.ap_flash_size, 0x400000u);
    EXPECT_EQ(start.cp_flash_size, 0x100000u);
    EXPECT_EQ(start.cp_flash_base_addr, 0x8800000u);

    EXPECT_EQ(ConstUpdateFromCfg(Record{0x400000, 0x100000, 0x8800000}), 0);
    EXPECT_EQ(ConstUpdateFromCfg(Record{0x400000, 0x100000, 0x9000000}), 4);
    EXPECT_EQ(CurrentFlashLayout(), (FlashLayoutValues{0x400000, 0x100000, 0x9000000}));
    EXPECT_EQ(ConstUpdateFromCfg(Record{0x800000, 0x200000, 0x8800000}), 7);
    EXPECT_EQ(ConstUpdateFromCfg(Record{0x800000, 0x200000, 0x8800000}), 0);
    EXPECT_EQ(CurrentFlashLayout(), (FlashLayoutValues{0x800000, 0x200000, 0x8800000}));
}

TEST_F(FlashLayoutTest, ZeroIsTakenAsGivenAndWideValuesAreCut) {
    EXPECT_EQ(ConstUpdateFromCfg(Record{0x400000, 0, 0x8800000}), 2);
    EXPECT_EQ(CurrentFlashLayout().cp_flash_size, 0u);
    EXPECT_EQ(ConstUpdateFromCfg(Record{0x1'0080'0000, 0, 0x8800000}), 1);
    EXPECT_EQ(CurrentFlashLayout().ap_flash_size, 0x800000u);
}

// The sizes are published as the board is told them, in whole MB: every
// window check reads the flash the board will use. The base is an address
// and stays as given; a change is one of the published values.
TEST_F(FlashLayoutTest, SizesArePublishedInWholeMb) {
    EXPECT_EQ(ConstUpdateFromCfg(Record{0x480000, 0x1FFFFF, 0x8880000}), FlashChgCpBase);
    EXPECT_EQ(CurrentFlashLayout(), (FlashLayoutValues{0x400000, 0x100000, 0x8880000}));
    EXPECT_EQ(ConstUpdateFromValues({0x80000, 0x280000, 0x8880000}), FlashChgApSize | FlashChgCpSize);
    EXPECT_EQ(CurrentFlashLayout(), (FlashLayoutValues{0, 0x200000, 0x8880000}));
    EXPECT_EQ(ConstUpdateFromValues({0xFFFFFFFF, 0x2FFFFF, 0x8880000}), FlashChgApSize);
    EXPECT_EQ(CurrentFlashLayout().ap_flash_size, 0xFFF00000u);
    EXPECT_EQ(ToldFlashLayout({0x4FFFFF, 0xFFFFF, 0x123}), (FlashLayoutValues{0x400000, 0, 0x123}));
}

// A reload publishes all three values at once: while a writer switches
// between two layouts, readers on other threads see one or the other whole.
class FlashLayoutConcurrency : public FlashLayoutTest {};

TEST_F(FlashLayoutConcurrency, ReadersNeverSeeAMix) {
    const FlashLayoutValues a{0x400000, 0x100000, 0x8800000};
    const FlashLayoutValues b{0x800000, 0x200000, 0x9000000};
    ConstUpdateFromValues(a);
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0}, reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const FlashLayoutValues seen = CurrentFlashLayout();
                if (seen != a && seen != b) ++mixed;
                ++reads;
            }
        });
    for (int n = 0; n < 20000 || reads.load() < 1000; ++n) EXPECT_EQ(ConstUpdateFromValues(n % 2 ? a : b), 7);
    stop = true;
    for (auto& th : readers) th.join();
    EXPECT_EQ(mixed.load(), 0);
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
