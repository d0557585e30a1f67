/*
 * Tests PkgRgCfgInfo: how sections are stored and ordered, its change mark, how SetBkupRestoreDict
 * merges the fixed table into the caller's map, what reset clears and what it keeps, and that
 * ProductCfg adds each storage entry only once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RebuildShared/PkgRgCfgInfo.h"

using namespace RebuildShared;

namespace {

// Copies any iterable key collection into a vector so its order can be compared.
template <typename Map>
std::vector<std::string> KeysOf(const Map& keys) {
    return std::vector<std::string>(keys.begin(), keys.end());
}

std::vector<std::pair<std::string, std::string>> Items(const CfgKeyMap& m) {
    return std::vector<std::pair<std::string, std::string>>(m.begin(), m.end());
}

TEST(PkgRgCfgInfo, ItemsKeepTheOrderOfTheirFirstAppearance) {
    PkgRgCfgInfo info;
    // Taken while the record is empty, yet it shows all three sections below, so later appends are
    // visible through it.
    const auto keys = info.GetCfgKeys(); // a view taken before the items come
    info.AppendItem("package_info", {"selected_product", "a"});
    info.AppendItem("bootloader", {"blpath", "bl.bin"});
    info.AppendItem("system", {"syspath", "sys.bin"});
    info.AppendItem("bootloader", {"headpath", "blhd.bin"});
    // Overwrites "a" with "b", and package_info keeps its first position.
    info.AppendItem("package_info", {"selected_product", "b"});

    EXPECT_EQ(KeysOf(keys), (std::vector<std::string>{"package_info", "bootloader", "system"}));
    EXPECT_TRUE(keys.Contains("system"));
    EXPECT_EQ(Items(*info.GetSectionItems("bootloader")),
              (std::vector<std::pair<std::string, std::string>>{{"blpath", "bl.bin"}, {"headpath", "blhd.bin"}}));
    EXPECT_EQ(Items(*info.GetSectionItems("package_info")),
              (std::vector<std::pair<std::string, std::string>>{{"selected_product", "b"}}));
    // A section that was never appended gives a null pointer, not an empty map.
    EXPECT_EQ(info.GetSectionItems("cp_system"), nullptr);
}

TEST(PkgRgCfgInfo, ChangeMark) {
    PkgRgCfgInfo info;
    EXPECT_EQ(info.GetCfgChgVal(), 0);
    // Setting the mark twice still gives 1, not 2.
    info.SetCfgChged();
    info.SetCfgChged();
    EXPECT_EQ(info.GetCfgChgVal(), 1);
    info.SetCfgChgVal(0);
    EXPECT_EQ(info.GetCfgChgVal(), 0);
}

TEST(PkgRgCfgInfo, BackupTableFillsTheGivenMapInPlace) {
    PkgRgCfgInfo info;
    EXPECT_TRUE(info.GetBkupRestoreDict().empty());

    auto dict = std::make_shared<BkupRestoreDict>();
    dict->Set("flexfile0", {"a", "b"});
    dict->Set("system", {"x", "y"});
    // "system" is overwritten in its existing second slot; bootloader and cp_system are new keys
    // and go to the end.
    EXPECT_EQ(info.SetBkupRestoreDict(dict), 0);
    // The map passed in is the very object now held.
    EXPECT_EQ(&info.GetBkupRestoreDict(), dict.get());
    const std::vector<std::pair<std::string, BkupKeyPair>> expected{{"flexfile0", {"a", "b"}},
                                                                    {"system", {"headpath", "syspath"}},
                                                                    {"bootloader", {"headpath", "blpath"}},
                                                                    {"cp_system", {"headpath", "cp_syspath"}}};
    EXPECT_EQ((std::vector<std::pair<std::string, BkupKeyPair>>(dict->begin(), dict->end())), expected);

    PkgRgCfgInfo fresh;
    EXPECT_EQ(fresh.SetBkupRestoreDict(std::make_shared<BkupRestoreDict>()), 0);
    // Merged into an empty map, the table's own order comes through.
    EXPECT_EQ(KeysOf(fresh.GetBkupRestoreDict().Keys()),
              (std::vector<std::string>{"bootloader", "system", "cp_system"}));
}

TEST(PkgRgCfgInfo, ResetEmptiesEverythingAndKeepsTheProductCfgObject) {
    PkgRgCfgInfo info;
    info.AppendItem("bootloader", {"blpath", "bl.bin"});
    const std::shared_ptr<CfgKeyMap> handedOut = info.GetSectionItems("bootloader");
    info.SetCfgChged();
    info.SetBkupRestoreDict(std::make_shared<BkupRestoreDict>());
    // The address is taken to show that reset resets this member in place rather than replacing
    // it.
    ProductCfg* product = &info.product_cfg;
    info.product_cfg.ap_flash_size = 1;
    info.product_cfg.SetOptCpStorSup();

    info.reset();
    EXPECT_TRUE(info.GetCfgKeys().empty());
    EXPECT_EQ(info.GetSectionItems("bootloader"), nullptr);
    EXPECT_EQ(info.GetCfgChgVal(), 0);
    EXPECT_TRUE(info.GetBkupRestoreDict().empty());
    EXPECT_EQ(&info.product_cfg, product);
    // Reset restores the defaults 0x400000 and 0x100000 and empties the storage list.
    EXPECT_EQ(info.product_cfg.ap_flash_size, 0x400000u);
    EXPECT_EQ(info.product_cfg.cp_flash_size, 0x100000u);
    EXPECT_TRUE(info.product_cfg.opt_storage_list.empty());
    // A key map handed out before is no longer part of the record, but valid.
    EXPECT_EQ(handedOut->size(), 1u);
}

TEST(PkgRgCfgInfo, CpFlashIsAddedToTheStorageListOnce) {
    ProductCfg cfg;
    cfg.SetOptCpStorSup();
    // The second call finds the entry already there and adds nothing.
    cfg.SetOptCpStorSup();
    EXPECT_EQ(cfg.opt_storage_list, std::vector<std::string>{"cp_flash"});
}

} // namespace
