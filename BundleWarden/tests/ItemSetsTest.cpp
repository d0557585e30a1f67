// The item sets handed to configuration regeneration, over package records
// made by hand: the product-selection items and sync mode, and the package
// flex items of regeneration mode.
#include <filesystem>
#include <memory>

#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SyncTest.h"
#include "TestSupport/PackageArgs.h"

using namespace BundleTest;
using namespace SharedDefs;

namespace {

// Each test starts from product A selected, ctl attached as the run's step controller, and the
// carried product name set to prod_a.
class ItemSets : public SyncFixture {
protected:
    ItemSets() {
        args.tTransPara = std::make_shared<TransParaClass>();
        TestSupport::SelectProductA(args, dir);
        args.tRgMdSynCtl = ctl;
        bw.pkginfo.pkgcarg.product_name = "prod_a";
    }
    std::string Item(const std::string& section, const std::string& key) const {
        // Reads from ctl, whose items bw filled through args.tRgMdSynCtl.
        const auto items = ctl->pkg_rgcfginfo.GetSectionItems(section);
        const std::string* v = items ? items->Find(key) : nullptr;
        // A missing section, a missing key and an empty value all read as "".
        return v ? *v : "";
    }
    // Shared with args, so what bw's calls hand over can be read back here.
    std::shared_ptr<RebuildShared::PkgRgMdSynCtl> ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
};

// Every case sets the loaded and carried-argument fields, puts the controller's mode at 5, closes
// the phase and leaves a stale item, so it shows what the call changes.
TEST_F(ItemSets, ProductSelectionSyncModeAndLoadState) {
    struct Case {
        const char* what;
        int64_t toolver_loaded, carg_loaded, syncrec_loaded, carg_cfg, carg_mode;
        int ret;
        int64_t ctl_mode; // the controller's mode afterwards (it starts at 5)
    };
    // Sync mode is handed over as 0 (draw) when pkgarg is absent and as the carried mode when it
    // is 1; a carried 0 or 2 is refused and leaves the mode at 5, and with nothing loaded the call
    // is refused as well.
    const Case cases[] = {
        {"nothing loaded", 0, 0, 0, 1, 1, ParameterError, 5},
        {"only the sync record loaded", 0, 0, 1, 1, 1, 0, 1},
        {"no pkgarg: draw", 1, 1, 1, 0, -1, 0, 0},
        {"regeneration mode", 1, 1, 1, 1, 1, 0, 1},
        {"draw mode carried", 1, 1, 1, 1, 0, ParameterError, 5},
        {"unknown mode", 1, 1, 1, 1, 2, ParameterError, 5},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture log;
        bw.pkginfo.pkgtoolver.loaded = c.toolver_loaded;
        bw.pkginfo.pkgcarg.loaded = c.carg_loaded;
        bw.pkginfo.extract_sync_rec.loaded = c.syncrec_loaded;
        bw.pkginfo.pkgcarg.cfg_stat = c.carg_cfg;
        bw.pkginfo.pkgcarg.pkg_sync_mode = c.carg_mode;
        ctl->SetCargSyncMode(5);
        ctl->cur_gen_cfg_phase = 0;
        ctl->pkg_rgcfginfo.AppendItem("stale", {"k", "v"});
        EXPECT_EQ(bw.PkgPrSelGenData(args), c.ret) << c.what;
        EXPECT_EQ(ctl->GetCargSyncMode(), c.ctl_mode) << c.what;
        // The product-selection phase opens only when the call succeeds.
        EXPECT_EQ(ctl->ChkPrSelGenCfgPhase(), c.ret == 0 ? 1 : 0) << c.what;
        // The stale item is gone after every case, the failing ones included.
        EXPECT_EQ(Item("stale", "k"), "") << c.what;
        if (c.carg_mode == 2) {
            EXPECT_EQ(log.At(Level::Info).back(), kPre + "PkgPrSelGenData SyncMode invalid 2");
        }
    }
}

TEST_F(ItemSets, TheProductManagerFileIsTheFirstLoadedOne) {
    auto& list = bw.pkginfo.mvrgd_img_list;
    const struct {
        const char* file;
        const char* bind;
        int64_t valid;
    } items[] = {{"skipped.json", "MVRGDPRM", 0}, {"base.ini", "MVRGDBASE", 1}, {"first.json", "MVRGDPRM", 1},
                 {"second.json", "MVRGDPRM", 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        list[i].filename = items[i].file;
        list[i].bindtype = items[i].bind;
        list[i].valid = items[i].valid;
    }
    bw.pkginfo.set_valid_mvrgd_imgs_num(4);
    bw.pkginfo.pkgcarg.cfg_stat = 0;
    bw.pkginfo.pkgtoolver.loaded = 1;
    ASSERT_EQ(bw.PkgPrSelGenData(args), 0);
    // A relative file name is placed under the regeneration folder for prod_a.
    EXPECT_EQ(Item("package_info", "mvr_prmgrcfg"), dir.Path("regen/prod_a_images/first.json"));
    // An absolute name is handed over as it stands.
    list[2].filename = "/abs/prmgr.json";
    ASSERT_EQ(bw.PkgPrSelGenData(args), 0);
    EXPECT_EQ(Item("package_info", "mvr_prmgrcfg"), "/abs/prmgr.json");
    // Without data images only the product goes over.
    bw.pkginfo.set_valid_mvrgd_imgs_num(0);
    ASSERT_EQ(bw.PkgPrSelGenData(args), 0);
    EXPECT_EQ(ctl->pkg_rgcfginfo.GetSectionItems("package_info")->size(), 1u);
    // Without product selection nothing goes over, but the phase opens.
    args.tTransPara->GetAssoPara().select_product_support = 0;
    ctl->cur_gen_cfg_phase = 0;
    ASSERT_EQ(bw.PkgPrSelGenData(args), 0);
    EXPECT_TRUE(ctl->pkg_rgcfginfo.GetCfgKeys().empty());
    EXPECT_EQ(ctl->ChkPrSelGenCfgPhase(), 1);
}

TEST_F(ItemSets, PackageFlexItems) {
    // Storage EFID01 is registered at base 0x20000000.
    AddExtStor(args, "EFID01", 0x20000000, 0x100000);
    Flex(0, "nv.bin", "nv", "unused", 0x100000);
    Flex(1, "gone.bin", "x", "unused");
    Flex(2, "ext.bin", "ext", "unused");
    auto& ext = bw.pkginfo.pkgflx_img_list[2];
    // burnaddr becomes the offset into that storage: 0x20000400 - 0x20000000 = 0x400.
    ext.addr = 0x20000400;
    // The text after PKGFLX in bindtype names the storage, here EFID01.
    ext.bindtype = "PKGFLXEFID01";
    ext.ext_img_flag = 1;
    bw.pkginfo.pkgflx_img_list[1].valid = 0; // skipped; the others keep their indexes
    // The main images' items come first and make the folder.
    std::filesystem::create_directories(dir.Path("regen/prod_a_images"));
    ASSERT_EQ(bw.PkgRgPkgFlexsBinAndCfg(args), 0);
    const std::string r = dir.Path("regen/prod_a_images/");
    EXPECT_EQ(Item("pkgflx0", "filepath"), r + "nv.bin");
    EXPECT_EQ(Item("pkgflx0", "burnaddr"), "0x100000");
    EXPECT_EQ(Item("pkgflx0", "storage_type"), "ap_flash");
    EXPECT_FALSE(ctl->pkg_rgcfginfo.GetSectionItems("pkgflx1"));
    EXPECT_EQ(Item("pkgflx2", "burnaddr"), "0x400");
    EXPECT_EQ(Item("pkgflx2", "storage_type"), "EFID01");
    EXPECT_EQ(Item("pkgflx2", "bindtype"), "PKGFLXEFID01");
    // The image is copied into the regeneration folder with its bytes.
    EXPECT_EQ(dir.Read("regen/prod_a_images/ext.bin"), "ext");

    // An external storage nobody configured.
    ext.bindtype = "PKGFLXEFID02";
    TestSupport::LogCapture log;
    // EFID02 names no registered storage, so the call is refused with UnknownExtStorError.
    EXPECT_EQ(bw.PkgRgPkgFlexsBinAndCfg(args), UnknownExtStorError);
    EXPECT_TRUE(log.Contains("PkgRgPkgFlexsBinAndCfg image stor_type_str_fr_prim_bt EFID02 not match any ext stor failed"));
    // More valid items than the list holds: nothing handed over.
    ctl->pkg_rgcfginfo.reset();
    bw.pkginfo.set_valid_pkgflx_imgs_num(21);
    EXPECT_EQ(bw.PkgRgPkgFlexsBinAndCfg(args), FileCheckErr);
    EXPECT_TRUE(ctl->pkg_rgcfginfo.GetCfgKeys().empty());
}

} // namespace
