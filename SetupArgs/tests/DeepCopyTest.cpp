// Copies of records and of the run-parameter tree share nothing, and the
// records of one load never reach what an earlier load handed out.
#include <gtest/gtest.h>

#include "SetupArgs/ConfChange.h"
#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/LoadPara.h"

namespace SetupArgs {
namespace {

using SharedDefs::TransParaClass;
using SharedDefs::TransSubAParaClass;

std::shared_ptr<CfgRecords> FilledRecords() {
    auto r = std::make_shared<CfgRecords>();
    r->config.embedusb_hwid_list->emplace_back("6E2F", "0001");
    r->config.filter_explicitcom_list->push_back("USB");
    auto line = std::make_shared<LinePara>();
    line->port = "COM1";
    r->lineconfig.AddLine(line);
    r->lineconfig.SetLineNum(1);
    auto flex = std::make_shared<TFleximg>();
    flex->flexname = "flexfile0";
    flex->flx_choice_item_list = {{"01", "/a.bin"}};
    r->flexflist->push_back(flex);
    r->pkgflxf_list->push_back(std::make_shared<TPkgFlximg>());
    r->package_info.pkg_extract_para_list->push_back("-E");
    r->control.rom_version_int_append_list = {0x100};
    SharedDefs::StorResClass ef;
    ef.name = "EF";
    SharedDefs::SetExtStor(r->storage_cfg.ext_stor_dict, "EF", ef);
    return r;
}

TEST(DeepCopy, RecordsShareNothing) {
    const auto a = FilledRecords();
    const CfgRecords b = *a;
    EXPECT_NE(b.config.embedusb_hwid_list.get(), a->config.embedusb_hwid_list.get());
    EXPECT_NE(b.config.filter_explicitcom_list.get(), a->config.filter_explicitcom_list.get());
    EXPECT_NE(b.lineconfig.tLineList[0], a->lineconfig.tLineList[0]);
    EXPECT_NE(b.flexflist.get(), a->flexflist.get());
    EXPECT_NE((*b.flexflist)[0], (*a->flexflist)[0]);
    EXPECT_NE((*b.pkgflxf_list)[0], (*a->pkgflxf_list)[0]);
    EXPECT_NE(b.package_info.pkg_extract_para_list.get(), a->package_info.pkg_extract_para_list.get());

    // Changing the copy leaves the original as it was.
    CfgRecords c = *a;
    c.lineconfig.tLineList[0]->port = "COM9";
    (*c.flexflist)[0]->flx_choice_item_list.clear();
    c.config.filter_explicitcom_list->clear();
    c.package_info.pkg_extract_para_list->clear();
    EXPECT_EQ(a->lineconfig.tLineList[0]->port, "COM1");
    EXPECT_EQ((*a->flexflist)[0]->flx_choice_item_list.size(), 1u);
    EXPECT_EQ(a->config.filter_explicitcom_list->size(), 1u);
    EXPECT_EQ(a->package_info.pkg_extract_para_list->size(), 1u);
}

TEST(DeepCopy, TreeSharesNothingButTheFixedFrames) {
    const auto rec = FilledRecords();
    TransParaClass tree;
    TransSubAParaClass& sub = tree.GetTrSubAPara();
    // The load hands the port lists to the tree by sharing.
    sub.embedusb_hwid_list.Share(rec->config.embedusb_hwid_list);
    sub.filter_explicitcom_list.Share(rec->config.filter_explicitcom_list);
    EXPECT_EQ(sub.embedusb_hwid_list.get(), rec->config.embedusb_hwid_list.get());
    tree.GetAssoPara().ext_stor_dict = rec->storage_cfg.ext_stor_dict;
    tree.GetAssoPara().rom_version_int_append_list = rec->control.rom_version_int_append_list;
    tree.GetAssoLdRslt().GetFlxFLNotExistErrInfo().err_filename = "flexfile2";

    TransParaClass copy = tree;
    EXPECT_NE(copy.GetTrSubAPara().embedusb_hwid_list.get(), sub.embedusb_hwid_list.get());
    EXPECT_NE(copy.GetTrSubAPara().filter_explicitcom_list.get(), sub.filter_explicitcom_list.get());
    EXPECT_NE(&copy.GetAssoLdRslt().GetFlxFLNotExistErrInfo(), &tree.GetAssoLdRslt().GetFlxFLNotExistErrInfo());
    EXPECT_EQ(copy.GetAssoLdRslt().GetFlxFLNotExistErrInfo().err_filename, "flexfile2");

    copy.GetTrSubAPara().filter_explicitcom_list->push_back("x");
    copy.GetAssoLdRslt().GetFlxFLNotExistErrInfo().reset();
    copy.GetAssoPara().ext_stor_dict.clear();
    EXPECT_EQ(tree.GetTrSubAPara().GetFilterExplictComList().size(), 1u);
    EXPECT_EQ(tree.GetAssoLdRslt().GetFlxFLNotExistErrInfo().err_filename, "flexfile2");
    EXPECT_EQ(tree.GetAssoPara().ext_stor_dict.size(), 1u);

    // Copy assignment is deep as well.
    TransParaClass assigned;
    assigned = tree;
    EXPECT_NE(assigned.GetTrSubAPara().embedusb_hwid_list.get(), sub.embedusb_hwid_list.get());
    EXPECT_EQ(assigned.GetTrSubAPara().GetEmbUsbHwidList().size(), 1u);
}

TEST(PerLoadRecords, FailedLoadLeavesAdoptedRecordsAlone) {
    const auto before = AdoptedCfgRecords(); // put back for the other tests
    struct Restore {
        std::shared_ptr<const CfgRecords> rec;
        ~Restore() { AdoptCfgRecords(rec); }
    } restore{before};

    // A first load succeeds and its line configuration goes to a record.
    auto first = NewLoadRecords();
    first->lineconfig.Reset();
    first->lineconfig.SetLineNum(2);
    auto l = std::make_shared<LinePara>();
    l->port = "COM1";
    first->lineconfig.AddLine(l);
    first->control.msg_waittime = 9;
    const std::shared_ptr<const LineConfig> handedOut(first, &first->lineconfig);
    AdoptCfgRecords(first);

    // A second load starts from the first one's values, changes them, fails.
    auto second = NewLoadRecords();
    EXPECT_EQ(second->control.msg_waittime, 9);
    EXPECT_EQ(second->lineconfig.linenum, 2);
    second->lineconfig.Reset();
    second->lineconfig.SetLineNum(7);
    second->control.msg_waittime = 1;
    second.reset(); // dropped, never adopted

    EXPECT_EQ(handedOut->linenum, 2);
    ASSERT_EQ(handedOut->tLineList.size(), 1u);
    EXPECT_EQ(handedOut->tLineList[0]->port, "COM1");
    const auto adopted = AdoptedCfgRecords();
    EXPECT_EQ(adopted, first);
    EXPECT_EQ(adopted->control.msg_waittime, 9);

    // A third load that succeeds replaces the adopted set; the record handed
    // out by the first still shows the first load's lines.
    auto third = NewLoadRecords();
    third->lineconfig.Reset();
    third->lineconfig.SetLineNum(1);
    AdoptCfgRecords(third);
    EXPECT_EQ(AdoptedCfgRecords()->lineconfig.linenum, 1);
    EXPECT_EQ(handedOut->linenum, 2);
    EXPECT_EQ(handedOut->tLineList.size(), 1u);
}

// The working copy of a command gets its own configuration records; what the
// command changes on them never reaches the loaded record.
TEST(DeepCopy, WorkingCopyGetsItsOwnConfigRecords) {
    const auto rec = FilledRecords();
    SharedDefs::ParaArgs loaded;
    loaded.lineconfig = std::make_shared<LineConfig>(rec->lineconfig);
    loaded.flexlist = rec->flexflist;
    loaded.pkgflx_list = rec->pkgflxf_list;
    loaded.t_conf_diff = std::make_shared<CfgDiffCls>(nullptr, nullptr);

    SharedDefs::ParaArgs copy = SharedDefs::Clone(loaded);
    CopyConfigRecords(copy);
    EXPECT_NE(copy.lineconfig, loaded.lineconfig);
    EXPECT_NE(copy.lineconfig->tLineList[0], loaded.lineconfig->tLineList[0]);
    EXPECT_NE(copy.flexlist, loaded.flexlist);
    EXPECT_NE((*copy.flexlist)[0], (*loaded.flexlist)[0]);
    EXPECT_NE((*copy.pkgflx_list)[0], (*loaded.pkgflx_list)[0]);
    EXPECT_NE(copy.t_conf_diff, loaded.t_conf_diff);

    copy.lineconfig->tLineList[0]->port = "COM9";
    (*copy.flexlist)[0]->flexname = "flexfile9";
    copy.pkgflx_list->clear();
    EXPECT_EQ(loaded.lineconfig->tLineList[0]->port, "COM1");
    EXPECT_EQ((*loaded.flexlist)[0]->flexname, "flexfile0");
    EXPECT_EQ(loaded.pkgflx_list->size(), 1u);

    SharedDefs::ParaArgs none;
    CopyConfigRecords(none);
    EXPECT_EQ(none.lineconfig, nullptr);
    EXPECT_EQ(none.flexlist, nullptr);
}

} // namespace
} // namespace SetupArgs
