// The run-parameter tree and the storage-area record: initial values, the
// associated run parameters' answers, part resets, and the tree read through
// the parameter record. This program links SharedDefs alone, so it also shows
// that a component below the configuration can read args.tTransPara.
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/TransPara.h"

#include <gtest/gtest.h>

namespace SharedDefs {
namespace {

// Builds a storage-area record with only its name, base and size set.
StorResClass Area(const std::string& name, int64_t base, int64_t size) {
    StorResClass a;
    a.name = name;
    a.base_lna = base;
    a.base_size = size;
    return a;
}

TEST(StorResClassRecord, StartsEmpty) {
    const StorResClass r;
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.GetBaseLNA(), 0);
    EXPECT_EQ(r.GetSize(), 0);
}

TEST(AssoPara, NewRecordAnswers) {
    const TrAssoParaClass a;
    EXPECT_EQ(a.GetPrSelStorOvwrSup(), 0);
    EXPECT_EQ(a.GetStorCfgSrc(), 0);
    EXPECT_EQ(a.ChkStorFrIniCfgSuc(), 0);
    EXPECT_EQ(a.ChkStorFrPrCfgSuc(), 0);
    EXPECT_EQ(a.GetAPFlhSize(), 0x400000);
    EXPECT_EQ(a.GetCPFlhSize(), 0x100000);
    EXPECT_EQ(a.GetExtFlhPctlGpioLvl(), 1);
    EXPECT_EQ(a.GetSelRgSubDirFlg(), 1);
    EXPECT_EQ(a.GetSelRgSubPostfix(), "");
    EXPECT_EQ(a.GetExtStorByType("EF"), nullptr);
    EXPECT_EQ(a.GetProductDeck(), nullptr);
}

TEST(AssoPara, StorageOverrideAndSourceTables) {
    struct Ovwr {
        int64_t support, ovwr;
        int expected;
    };
    // In these rows the answer is 1 only when both fields are 1. For example, support 1 with
    // override 2 gives 0, so other non-zero values do not count.
    for (const Ovwr& c : {Ovwr{1, 1, 1}, Ovwr{1, 0, 0}, Ovwr{1, 2, 0}, Ovwr{0, 1, 0}}) {
        TrAssoParaClass a;
        a.select_product_support = c.support;
        a.select_ovwr_storcfg = c.ovwr;
        EXPECT_EQ(a.GetPrSelStorOvwrSup(), c.expected) << c.support << "," << c.ovwr;
    }
    struct Src {
        int64_t src, result;
        int ini, pr;
    };
    // Source and result together choose the answer. With result 1, source 2 gives pr 1 and ini 0,
    // and source 1 gives ini 1 and pr 0. Result 0, or source 0, gives 0 from both.
    for (const Src& c : {Src{2, 1, 0, 1}, Src{1, 1, 1, 0}, Src{1, 0, 0, 0}, Src{0, 1, 0, 0}}) {
        TrAssoParaClass a;
        a.stor_cfg_src = c.src;
        a.stor_cfg_result = c.result;
        EXPECT_EQ(a.ChkStorFrIniCfgSuc(), c.ini) << c.src << "," << c.result;
        EXPECT_EQ(a.ChkStorFrPrCfgSuc(), c.pr) << c.src << "," << c.result;
    }
}

TEST(AssoPara, ExternalStorageLookupAndReset) {
    TrAssoParaClass a;
    const StorResClass area = Area("EF", 0x20000000, 0x1000);
    // The entry stored under the empty name goes in first, at index 0, so the "EF" entry is at
    // index 1.
    SetExtStor(a.ext_stor_dict, "", area);
    SetExtStor(a.ext_stor_dict, "EF", area);
    // An entry stored under the empty name is still not found by the empty name, and "EF01" shows
    // that the lookup does not match on a prefix.
    EXPECT_EQ(a.GetExtStorByType(""), nullptr);
    EXPECT_EQ(a.GetExtStorByType("EF01"), nullptr);
    EXPECT_EQ(a.GetExtStorByType("EF"), &a.ext_stor_dict[1].second); // the held object itself

    a.sec_dld_blimg_develop_upg_en = 1;
    a.selected_product = "P";
    a.rom_version_int_append_list = {1, 2};
    a.reset();
    EXPECT_EQ(a.selected_product, "");
    EXPECT_TRUE(a.rom_version_int_append_list.empty());
    EXPECT_TRUE(a.ext_stor_dict.empty());
    // reset leaves this flag as it was, while it clears the product, the list and the dictionary.
    EXPECT_EQ(a.sec_dld_blimg_develop_upg_en, 1);
}

TEST(ExtStorDict, SetReplacesByNameAndKeepsOrder) {
    ExtStorDict dict;
    SetExtStor(dict, "EF", Area("EF", 0x100, 0x10));
    SetExtStor(dict, "EFID01", Area("EFID01", 0x200, 0x10));
    // A second set under an existing name replaces that entry where it stands, so the order stays
    // EF then EFID01. The base 0x300 read below shows that the later value won.
    SetExtStor(dict, "EF", Area("EF", 0x300, 0x20));
    ASSERT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict[0].first, "EF");
    EXPECT_EQ(dict[1].first, "EFID01");
    ASSERT_NE(FindExtStor(dict, "EF"), nullptr);
    EXPECT_EQ(FindExtStor(dict, "EF")->GetBaseLNA(), 0x300);
    // The lookup is case-sensitive.
    EXPECT_EQ(FindExtStor(dict, "ef"), nullptr);
}

TEST(TransPara, NewTreeAndPartResets) {
    TransParaClass tree;
    EXPECT_EQ(tree.AutoTerminateList, "");
    EXPECT_EQ(tree.AutoModeNotSupport, 0);
    EXPECT_EQ(tree.GetAssoLdRslt().GetFlxFLNotExistErrInfo().GetErrVal(), 0);

    TransSubAParaClass& sub = tree.GetTrSubAPara();
    sub.embedusb_hwid_list->emplace_back("6E2F", "0001");
    sub.assist_second_port_cmd = "AT\r\n";
    // Keeps the old list alive to show that reset gives the record a new, empty list rather than
    // clearing the shared one.
    const std::shared_ptr<std::vector<USBHwidClass>> earlier = sub.embedusb_hwid_list;
    sub.reset();
    EXPECT_TRUE(sub.GetEmbUsbHwidList().empty());
    EXPECT_EQ(sub.GetAssSndPortCmd(), "");
    EXPECT_EQ(earlier->size(), 1u);

    FlxFLNotExistErrInfo& rec = tree.GetAssoLdRslt().GetFlxFLNotExistErrInfo();
    rec.err_val = ForcedFlexFLNotExistErr;
    rec.err_filename = "flexfile0";
    tree.GetAssoLdRslt().reset();
    // The address check shows that reset clears the error record without replacing it, so
    // references held elsewhere stay valid.
    EXPECT_EQ(&tree.GetAssoLdRslt().GetFlxFLNotExistErrInfo(), &rec); // reset in place
    EXPECT_EQ(rec.GetErrVal(), 0);
    EXPECT_EQ(rec.err_filename, "");
}

// What a protocol component does with the record it is given: reads the
// tree's getters through args.tTransPara.
TEST(TransPara, ReadThroughTheParameterRecord) {
    auto tree = std::make_shared<TransParaClass>();
    TrAssoParaClass& asso = tree->GetAssoPara();
    asso.ap_flash_size = 0x800000;
    asso.select_product_support = 1;
    asso.select_ovwr_storcfg = 1;
    asso.stor_cfg_src = StorFrPrCfgSrc;
    asso.stor_cfg_result = 1;
    asso.rom_version_int_append_list = {0x100, 0x200};
    asso.bootloader2_support = 1;
    SetExtStor(asso.ext_stor_dict, "EF", Area("EF", 0x20000000, 0x1000));
    tree->GetTrSubAPara().assist_second_port_cmd = "AT+RST\r\n";
    tree->AutoTerminateList = "reset,poweroff";

    ParaArgs args;
    args.tTransPara = tree;
    // Read through a const view, so every getter used below must work on a const tree.
    const ParaArgs& a = args;
    const TrAssoParaClass& read = a.tTransPara->GetAssoPara();
    EXPECT_EQ(read.GetAPFlhSize(), 0x800000);
    // Only the AP size was set, so the CP size keeps its initial value.
    EXPECT_EQ(read.GetCPFlhSize(), 0x100000);
    EXPECT_EQ(read.GetPrSelStorOvwrSup(), 1);
    EXPECT_EQ(read.ChkStorFrPrCfgSuc(), 1);
    // Setting the source to StorFrPrCfgSrc makes only the pr check answer 1.
    EXPECT_EQ(read.ChkStorFrIniCfgSuc(), 0);
    EXPECT_EQ(read.GetRomVerIntApendList(), (std::vector<int64_t>{0x100, 0x200}));
    EXPECT_EQ(read.GetBootld2Support(), 1);
    const StorResClass* ef = read.GetExtStorByType("EF");
    ASSERT_NE(ef, nullptr);
    EXPECT_EQ(ef->GetBaseLNA(), 0x20000000);
    EXPECT_EQ(ef->GetSize(), 0x1000);
    EXPECT_EQ(a.tTransPara->GetTrSubAPara().GetAssSndPortCmd(), "AT+RST\r\n");
    EXPECT_EQ(a.tTransPara->AutoTerminateList, "reset,poweroff");
}

} // namespace
} // namespace SharedDefs
