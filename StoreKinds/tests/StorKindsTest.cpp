// Storage ids, type texts, flash windows and external storage names.
#include "StoreKinds/StorKinds.h"

#include "SharedDefs/Constants.h"
#include "SharedDefs/FlashLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace StoreKinds;
using namespace SharedDefs;

// Configuration fields read by ConstUpdateFromCfg, each defaulting to its built-in value.
struct Layout {
    long long ap_flash_size = APFlashMaxSizeDefault;
    long long cp_flash_size = CPFlashMaxSizeDefault;
    long long cp_flash_base_addr = CPFlashBaseAddrDefault;
};

// Every test starts and ends with the built-in flash windows.
class StorKinds : public ::testing::Test {
protected:
    void SetUp() override { ConstUpdateFromValues(FlashLayoutValues{}); }
    // Restoring the layout here keeps a layout set by a test from reaching later tests.
    void TearDown() override { ConstUpdateFromValues(FlashLayoutValues{}); }
};

struct LnaCase {
    const char* what;
    Layout layout;
    int64_t addr;
    int64_t len;
    int expected;
};

// With the defaults, the AP window is [0x800000, 0xC00000) and the CP window is [0x8800000,
// 0x8900000), as the edge cases below show. An empty range at the AP end still counts as AP.
TEST_F(StorKinds, StorIdFromLNA) {
    const Layout def;
    const LnaCase cases[] = {
        {"whole AP window", def, 0x800000, 0x400000, StorIdApFlash},
        {"one byte past AP", def, 0x800000, 0x400001, StorIdLegacy},
        {"last AP byte", def, 0xC00000 - 1, 1, StorIdApFlash},
        {"empty range at AP end", def, 0xC00000, 0, StorIdApFlash},
        {"byte below AP", def, 0x800000 - 1, 1, StorIdLegacy},
        {"whole CP window", def, 0x8800000, 0x100000, StorIdCpFlash},
        {"past CP end", def, 0x8900000, 1, StorIdLegacy},
        {"CP window grown by configuration", {def.ap_flash_size, 0x200000, def.cp_flash_base_addr}, 0x8800000,
         0x200000, StorIdCpFlash},
        {"CP window moved by configuration", {def.ap_flash_size, def.cp_flash_size, 0x9000000}, 0x8800000, 1,
         StorIdLegacy},
        // Addr + Len beyond 32 bits must not wrap back into a window.
        {"AP start with 4 GiB length", def, 0x800000, 0xFFFFFFFF, StorIdLegacy},
        {"CP start with 4 GiB length", def, 0x8800000, 0xFFFFFFFF, StorIdLegacy},
        {"CP window ending above 32 bits", {def.ap_flash_size, 0x200000, 0xFFF00000}, 0xFFF00000, 0x200000,
         StorIdCpFlash},
        {"range ending above a 32-bit window end", {def.ap_flash_size, 0x100000, 0xFFF00000}, 0xFFFFFFFF, 2,
         StorIdLegacy},
        // The board is told whole MB: a 4.5 MB AP flash is a 4 MB window.
        {"past the AP end of a 4.5 MB size", {0x480000, def.cp_flash_size, def.cp_flash_base_addr}, 0xC10000, 1,
         StorIdLegacy},
        {"across a 1.5 MB CP size's whole MB", {def.ap_flash_size, 0x180000, def.cp_flash_base_addr}, 0x8800000,
         0x100001, StorIdLegacy},
        // A range past the AP end that lies wholly in the CP window moved next to it.
        {"AP window overlapped by CP", {def.ap_flash_size, 0x200000, 0xB00000}, 0xB80000, 0x100000, StorIdCpFlash},
    };
    // Every case sets its own full layout, so no case depends on one before it.
    for (const auto& c : cases) {
        ConstUpdateFromCfg(c.layout);
        EXPECT_EQ(GetStorIdFromLNA(c.addr, c.len), c.expected) << c.what;
    }
}

struct OffsetCase {
    int id;
    int64_t addr;
    int64_t expected;
};

// Only the lower bound is enforced, so 0x1000000 gives 0x800000. Legacy ids return the address
// unchanged and StorIdForExt gives -1. For 0x1FFFFFFFF the result is 0x1FFFFFFFF - 0x800000 =
// 0x1FF7FFFFF, computed without truncation.
TEST_F(StorKinds, OffsetFromLNA) {
    const OffsetCase cases[] = {
        {StorIdApFlash, 0x800000 - 1, -1},     {StorIdApFlash, 0x810000, 0x10000},
        {StorIdApFlash, 0xC00000, 0x400000},   {StorIdApFlash, 0x1000000, 0x800000},
        {StorIdCpFlash, 0x8800000, 0},         {StorIdCpFlash, 0x87FFFFF, -1},
        {StorIdLegacy, 0x1234, 0x1234},        {StorIdForExt, 0x1234, -1},
        {StorIdApFlash, 0x1FFFFFFFFLL, 0x1FF7FFFFFLL},
    };
    for (const auto& c : cases) EXPECT_EQ(GetOffstFromLNA(c.id, c.addr), c.expected) << c.id << " " << c.addr;

    // After the CP base moves to 0x9000000, the old base 0x8800000 lies below the new one and
    // gives -1.
    ConstUpdateFromCfg(Layout{0x400000, 0x100000, 0x9000000});
    EXPECT_EQ(GetOffstFromLNA(StorIdCpFlash, 0x9000010), 0x10);
    EXPECT_EQ(GetOffstFromLNA(StorIdCpFlash, 0x8800000), -1);
}

TEST_F(StorKinds, LNAFromStorOffset) {
    EXPECT_EQ(GetLNAFromStorOffst("cp_flash", 0x10), 0x8800010);
    EXPECT_EQ(GetLNAFromStorOffst("ap_flash", 0x500000), 0xD00000); // not bounded by the window
    EXPECT_EQ(GetLNAFromStorOffst("mem", 0), -1);
    EXPECT_EQ(GetLNAFromStorOffst("CP_FLASH", 0), -1);
    // 0xFFFFFFFF + 0x8800000 = 0x1087FFFFF, so the sum must not wrap at 32 bits.
    EXPECT_EQ(GetLNAFromStorOffst("cp_flash", 0xFFFFFFFF), 0x1087FFFFFLL);
    ConstUpdateFromCfg(Layout{0x400000, 0x100000, 0xFFFFFF00});
    // 0xFFFFFF00 + 0x200 = 0x100000100, again past 32 bits.
    EXPECT_EQ(GetLNAFromStorOffst("cp_flash", 0x200), 0x100000100LL);
}

TEST(StorKindNames, IdsAndTexts) {
    EXPECT_EQ(GetStorIdByStr("ap_flash"), StorIdApFlash);
    EXPECT_EQ(GetStorIdByStr("cp_flash"), StorIdCpFlash);
    // "mem" has an id's text in GetStorStrById but no id here.
    EXPECT_EQ(GetStorIdByStr("mem"), 0);
    EXPECT_EQ(GetStorIdByStr("CP_FLASH"), 0);
    EXPECT_EQ(GetStorIdByStr(""), 0);
    EXPECT_EQ(GetStorStrById(StorIdApFlash), "ap_flash");
    EXPECT_EQ(GetStorStrById(StorIdCpFlash), "cp_flash");
    EXPECT_EQ(GetStorStrById(StorIdLegacy), "mem");
    EXPECT_EQ(GetStorStrById(StorIdForExt), "");
    EXPECT_EQ(GetStorStrById(0x1E0), ""); // not cut to 8 bits
}

// Either exactly "EF" or "EFID" plus two digits; other lengths, lower case, letters or spaces in
// the digit places are refused.
TEST(StorKindNames, ExternalStorageNames) {
    for (const char* yes : {"EF", "EFID07", "EFID00", "EFID99"}) EXPECT_EQ(ChkEFStorTypeStrForExtStor(yes), 1) << yes;
    for (const char* no : {"", "E", "ef", "EFID", "EFID7", "EFID007", "EF07", "EF0007", "EFIDA7", "EFID7A", "efid07",
                           "XFID07", "EFID 7"})
        EXPECT_EQ(ChkEFStorTypeStrForExtStor(no), 0) << no;
}

// Records with an optional list, a plain list or no list member at all, each passed to
// CheckOptStorCpFlashSup below. A record without the member gives 0.
struct WithList {
    std::optional<std::string> opt_storage_list;
};
struct WithPlainList {
    std::string opt_storage_list;
};
struct WithoutList {
    int other = 0;
};

TEST(StorKindNames, OptionalCpFlash) {
    EXPECT_EQ(CheckOptStorCpFlashSup(std::optional<std::string>{}), 0);
    EXPECT_EQ(CheckOptStorCpFlashSup(std::string("")), 0);
    EXPECT_EQ(CheckOptStorCpFlashSup(std::string("ap_flash")), 0);
    EXPECT_EQ(CheckOptStorCpFlashSup(std::string("cp_flash")), 1);
    EXPECT_EQ(CheckOptStorCpFlashSup(std::string("ap_flash,cp_flash,EF")), 1);
    EXPECT_EQ(CheckOptStorCpFlashSup(WithList{}), 0);
    EXPECT_EQ(CheckOptStorCpFlashSup(WithList{"ap_flash"}), 0);
    EXPECT_EQ(CheckOptStorCpFlashSup(WithList{"cp_flash"}), 1);
    // The match is a substring search, so surrounding characters do not stop it.
    EXPECT_EQ(CheckOptStorCpFlashSup(WithPlainList{"xcp_flashy"}), 1);
    EXPECT_EQ(CheckOptStorCpFlashSup(WithoutList{}), 0);
}

} // namespace
