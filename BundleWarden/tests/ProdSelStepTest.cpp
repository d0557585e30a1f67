// The product-selection generation step with the stand-in extractor: the
// package's data images into the product's regeneration folder and the items
// configuration regeneration gets for its product-selection phase.
#include <filesystem>

#include "PackageRun.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"

using namespace BundleTest;
using namespace SharedDefs;
namespace fs = std::filesystem;

namespace {

class ProdSelStep : public PackageFlow {
protected:
    ProdSelStep() {
        SelectProduct();
        RegenPackage();
    }
    int Step() {
        WritePackage();
        NewSelRun();
        return bw.Pkg2Img(args);
    }
};

TEST_F(ProdSelStep, CopiesTheDataImagesAndHandsOverTheProductItems) {
    // The extractor keeps the packed files' old times: the copies can only
    // pass their check because the step counts as having extracted.
    manifest["mtime"] = 1000000000;
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(ExtractorCalls(), 1);
    EXPECT_EQ(dir.Read("regen/prod_a_images/mvr/prmgr.json"), "{\"product_sets\": []}");
    EXPECT_EQ(dir.Read("regen/prod_a_images/mvr/base.ini"), "[config]");
    EXPECT_EQ(Item("package_info", "selected_product"), "prod_a");
    EXPECT_EQ(Item("package_info", "mvr_prmgrcfg"), RegenDir() + "/mvr/prmgr.json");
    EXPECT_EQ(ctl->pkg_rgcfginfo.GetCfgKeys().size(), 1u);
    EXPECT_EQ(ctl->ChkPrSelGenCfgPhase(), 1);
    EXPECT_EQ(ctl->GetCargSyncMode(), SynPkgBinsRegenIniCfgFile);
    EXPECT_EQ(bw.GetExtUpdated(), 1);
    EXPECT_EQ(ctl->GetDumpNeedStepsCnt(), 1);
    EXPECT_EQ(ctl->GetSucBitMap(), 0) << "the host marks this step";
}

TEST_F(ProdSelStep, WithoutProductSelectionOnlyThePhaseIsMasked) {
    args.tTransPara->GetAssoPara().select_product_support = 0;
    bw.SetExtUpdated(1);
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(ctl->ChkPrSelGenCfgMasked(), 1);
    EXPECT_EQ(ExtractorCalls(), 0);
    EXPECT_EQ(bw.GetExtUpdated(), 1);
    EXPECT_TRUE(ctl->pkg_rgcfginfo.GetCfgKeys().empty());
    // Switched on again, the same controller's mask is cleared.
    args.tTransPara->GetAssoPara().select_product_support = 1;
    ctl->SetCurStepVal(ctl->step_idle);
    ctl->SetCurStepVal(ctl->step_product_sel_gen);
    ASSERT_EQ(bw.Pkg2Img(args), 0);
    EXPECT_EQ(ctl->ChkPrSelGenCfgMasked(), 0);
}

TEST_F(ProdSelStep, Failures) {
    struct Case {
        const char* what;
        Json change; // merged into the manifest
        int ret;
        const char* line;
    };
    const Case cases[] = {
        {"extractor fails", Json{{"exit", 1}}, PkgExtractErr, "PkgProdSelGen failed, script excuted ret = 0x00000001"},
        {"data image not extracted", Json{{"missing", "mvr/base.ini"}}, FileNotExistErr,
         "PkgProdSelGen PkgSyncMVGDCmnMd failed, ret = 0x00001000"},
        // Found before the copy: nothing lands in the regeneration folder.
        {"data image corrupt", Json{{"wrong_hash", "mvr/base.ini"}}, InvalidBodyKeyHashError,
         "PkgProdSelGen PkgSyncMVGDCmnMd failed, ret = 0x0000006b"},
        {"draw mode carried", Json{{"pkgarg", {{"pkgmode", 0}, {"productname", "prod_a"}}}}, ParameterError,
         "PkgProdSelGen failed, ret = 0x00000002"},
    };
    for (const Case& c : cases) {
        TestSupport::LogCapture log;
        const Json saved = manifest;
        manifest.update(c.change);
        fs::remove_all(RegenDir());
        EXPECT_EQ(Step(), c.ret) << c.what;
        EXPECT_TRUE(log.Contains(c.line)) << c.what;
        EXPECT_EQ(bw.GetExtUpdated(), 0) << c.what;
        EXPECT_EQ(ctl->GetDumpNeedStepsCnt(), 0) << c.what;
        EXPECT_TRUE(ctl->pkg_rgcfginfo.GetCfgKeys().empty()) << c.what;
        manifest = saved;
    }
    // A missing package is reported before the extractor starts.
    NewSelRun();
    fs::remove(args.arg_pkg_path_val);
    EXPECT_EQ(bw.Pkg2Img(args), PkgPathNotExistErr);
}

TEST_F(ProdSelStep, TheProductManagerImageAndTheOldFormatProduct) {
    // Data images none of which is the product manager file.
    manifest["images"][3]["type"] = "MVRGDOTHER";
    TestSupport::LogCapture log;
    EXPECT_EQ(Step(), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgPrSelGenProdCfg fail, mvrgd_img_prm none"));
    EXPECT_EQ(Item("package_info", "selected_product"), "prod_a");
    EXPECT_EQ(ctl->ChkPrSelGenCfgPhase(), 0);

    // An old package names the product its configuration defines for old
    // packages, and runs in draw mode.
    manifest.erase("pkgarg");
    manifest["version"] = "110";
    manifest["images"][3]["type"] = "MVRGDPRM";
    args.tTransPara->GetAssoPara().old_package_defined_product = "prod_old";
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(Item("package_info", "selected_product"), "prod_old");
    EXPECT_EQ(ctl->GetCargSyncMode(), SynIniCfgBinsDrawFromPkg);
    // The folder is named after the carried product, which is none here.
    EXPECT_EQ(Item("package_info", "mvr_prmgrcfg"), dir.Path("regen/_images/mvr/prmgr.json"));
}

TEST_F(ProdSelStep, StepChecks) {
    TestSupport::LogCapture log;
    args.pkgflag = 2;
    EXPECT_EQ(bw.PkgProdSelFlow(args), ParameterError) << "no controller either";
    args.pkgflag = 1;
    EXPECT_EQ(bw.PkgProdSelFlow(args), ParameterError);
    EXPECT_TRUE(log.Contains("PkgProdSelFlow failed, tRgMdSynCtl para not exist"));
    NewSelRun();
    ctl->SetCurStepVal(ctl->step_prextract);
    EXPECT_EQ(bw.PkgProdSelFlow(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgProdSelFlow failed, step 3 not callable"));
    NewSelRun();
    ctl->SetPrSelGenSuc();
    EXPECT_EQ(bw.PkgProdSelFlow(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("PkgProdSelFlow failed, PrSelGen not available"));
    // A product-selection phase already opened.
    NewSelRun();
    ctl->SetPrSelGenCfgPhase();
    EXPECT_EQ(bw.PkgProdSelFlow(args), ParameterError);
    EXPECT_TRUE(log.Contains("PkgProdSelGen PkgChkRdyForPrSelGen 0"));
    EXPECT_EQ(ExtractorCalls(), 0);
}

} // namespace
