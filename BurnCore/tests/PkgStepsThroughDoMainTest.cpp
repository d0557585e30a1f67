// Package runs driven by the host through do_main on the real production
// line and its package controller: each step is one "pkg2img", and the
// command says "pkg2img success" only when the step controller stands at the
// end of its run (the post-extract step of a draw run, the record-dump step
// of a regeneration run). The extractor is the stand-in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BurnCore/DoMain.h"
#include "setup/ConfigServiceDefault.h"
#include "FrontFakes.h"
#include "PackageSamples.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Constants.h"
#include "TestSupport/PackageArgs.h"
#include "TestSupport/TempDir.h"

namespace {

using BurnCore::do_main;
using Journal::Level;
using PackageSamples::Images;
using PackageSamples::Json;
using SharedDefs::CmdArgs;

class PkgStepsThroughDoMain : public FrontTest::FrontFixture {
protected:
    void SetUp() override {
        FrontFixture::SetUp();
        auto& state = BurnCore::ToolState::Instance();
        state.InstallProductLine(nullptr); // the registry, with its package controller
        state.SetConfigService(BurnCore::MakeDefaultConfigService());
        cfg = dir.Write("config.ini", PackageSamples::TopConfig);
        ASSERT_EQ(SetupArgs::SetTopCfgFile(cfg), 0);
        Reload();
    }

    // The host's reload of the top configuration file: its image files
    // become the production line's record.
    void Reload() {
        SetupArgs::IniFile top;
        top.ReadFile(cfg);
        Load(1, [&](SharedDefs::ParaArgs& a) {
            TestSupport::UsePackageIn(a, dir, PKG_STANDIN);
            TestSupport::SelectProductA(a, dir);
            const auto path = [&](const std::string& v) { return v.empty() || v[0] == '/' ? v : dir.Path(v); };
            a.bl_biname = path(top.Get("bootloader", "blpath"));
            a.sys_biname = path(top.Get("system", "syspath"));
            a.cp_sys_biname = path(top.Get("cp_system", "cp_syspath"));
        });
    }

    // The host makes the step current and runs it; the product-selection
    // steps have their own tests and are only marked done here, their
    // configuration-generation phase closed.
    int Run(int64_t step) {
        if (step == ctl->step_prextract) {
            ctl->SetCurStepVal(ctl->step_product_sel_gen);
            ctl->SetPrSelGenCfgPhase();
            ctl->FinPrSelGenCfgPhase();
            ctl->SetPrSelGenSuc();
            ctl->SetCurStepVal(ctl->step_product_sel_load);
            ctl->SetPrSelLoadSuc();
        }
        ctl->SetCurStepVal(step);
        CmdArgs c;
        c.tRgMdSynCtl = ctl;
        return do_main("pkg2img", c);
    }
    std::size_t Successes() const { return LinesWith("pkg2img success").size(); }

    TestSupport::TempDir dir;
    std::string cfg;
    std::shared_ptr<RebuildShared::PkgRgMdSynCtl> ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
};

TEST_F(PkgStepsThroughDoMain, ADrawRunSucceedsAtThePostExtractStep) {
    dir.Write("fw.pkg", Json{{"version", "110"}, {"images", Images()}}.dump(1));
    ASSERT_EQ(Run(ctl->step_prextract), 0) << Dump();
    EXPECT_EQ(ctl->GetCargSyncMode(), SharedDefs::SynIniCfgBinsDrawFromPkg);
    EXPECT_EQ(Successes(), 0u) << "the run goes on";
    ASSERT_EQ(Run(ctl->step_postextract), 0) << Dump();
    EXPECT_TRUE(HasLine("pkg2img success", Level::Info, std::nullopt)) << Dump();
    EXPECT_EQ(Successes(), 1u);
    EXPECT_EQ(dir.Read("cfg/sys.bin"), "system bytes");
}

TEST_F(PkgStepsThroughDoMain, ARegenerationRunSucceedsAtTheRecordDumpStepOnly) {
    dir.Write("fw.pkg", Json{{"version", "111"},
                             {"pkgarg", {{"pkgmode", 1}, {"productname", "prod_a"}}},
                             {"images", Images()}}
                            .dump(1));
    ASSERT_EQ(Run(ctl->step_prextract), 0) << Dump();
    EXPECT_EQ(ctl->GetCargSyncMode(), SharedDefs::SynPkgBinsRegenIniCfgFile);
    // The post-extract step does not end a regeneration run.
    ASSERT_EQ(Run(ctl->step_postextract), 0) << Dump();
    ASSERT_EQ(Run(ctl->step_regen), 0) << Dump();
    CmdArgs regen;
    regen.tRgMdSynCtl = ctl;
    ASSERT_EQ(do_main("rgcfgfile", regen), 0) << Dump();
    ctl->SetRegenSuc();
    ctl->SetCurStepVal(ctl->step_reload);
    Reload();
    ctl->SetReloadSuc();
    ASSERT_EQ(Run(ctl->step_tgtsyn), 0) << Dump();
    EXPECT_EQ(Successes(), 0u) << Dump();

    ASSERT_EQ(Run(ctl->step_dumprec), 0) << Dump();
    EXPECT_EQ(ctl->GetSucBitMap(), 0xFF);
    EXPECT_TRUE(HasLine("pkg2img success", Level::Info, std::nullopt)) << Dump();
    EXPECT_EQ(Successes(), 1u);
}

} // namespace
