// Package runs through the package commands and configuration regeneration,
// as the host drives them: each step's "pkg2img", the generation of the top
// configuration file between the regeneration and reload steps, and the
// reload of what it wrote. The extractor is the stand-in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "front/PackageRun.h"
#include "PackageSamples.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "setup/RegenCtlBridge.h"
#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SetupArgs/RegenCfg.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"
#include "TestSupport/PackageArgs.h"
#include "TestSupport/TempDir.h"

namespace {

using PackageSamples::Images;
using PackageSamples::Json;

class PackageRun : public ::testing::Test {
protected:
    PackageRun() {
        TestSupport::UsePackageIn(args, dir, PKG_STANDIN);
        TestSupport::SelectProductA(args, dir);
        args.backward_cfg_restore_en = 1;
        cfg = dir.Write("config.ini", PackageSamples::TopConfig);
        EXPECT_EQ(SetupArgs::SetTopCfgFile(cfg), 0);
        Reload();
    }
    void WritePackage(const Json& manifest) { dir.Write("fw.pkg", manifest.dump(1)); }
    // The host's reload of the top configuration file: image files, package
    // flex entries and the regeneration state.
    void Reload() {
        SetupArgs::IniFile top;
        top.ReadFile(cfg);
        const auto path = [&](const std::string& v) { return v.empty() || v[0] == '/' ? v : dir.Path(v); };
        args.bl_biname = path(top.Get("bootloader", "blpath"));
        args.sys_biname = path(top.Get("system", "syspath"));
        args.cp_sys_biname = path(top.Get("cp_system", "cp_syspath"));
        args.pkgflx_list = std::make_shared<SharedDefs::PkgFlxList>();
        for (int i = 0; top.HasSection("pkgflx" + std::to_string(i)); ++i) {
            const std::string s = "pkgflx" + std::to_string(i);
            args.pkgflx_list->push_back(TestSupport::PkgFlxEntry(top.Get(s, "filepath"), top.Get(s, "burnaddr"),
                                                                 top.Get(s, "storage_type"), top.Get(s, "bindtype")));
        }
        const std::string state = top.Get("package_info", "pkg_inicfg_regened_state");
        args.pkg_inicfg_regened_intv = state == SharedDefs::PkgFwdRegenedStateStrV   ? SharedDefs::PkgFwdRegenedStateIntV
                                       : state == SharedDefs::PkgBwdRegenedStateStrV ? SharedDefs::PkgBwdRegenedStateIntV
                                                                                      : SharedDefs::PkgInitialNoChgStateIntV;
    }
    // Every step of a run; the host's part between the package commands.
    int Walk() {
        ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
        args.tRgMdSynCtl = ctl;
        const auto regen = BurnCore::RegenCtlOf(args);
        return PackageSamples::WalkRun(*ctl, {[&] { return BurnCore::PackagePkg2Img(args); },
                                              [&] {
                                                  Reload();
                                                  return 0;
                                              },
                                              [&] { return SetupArgs::RegenCfgFile(args, regen.get()); }});
    }
    SetupArgs::IniFile Top() const {
        SetupArgs::IniFile top;
        top.ReadFile(cfg);
        return top;
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture log;
    SharedDefs::ParaArgs args;
    std::string cfg;
    std::shared_ptr<RebuildShared::PkgRgMdSynCtl> ctl;
};

TEST_F(PackageRun, RegenerationThenRollBack) {
    WritePackage(PackageSamples::RegenPackage());
    ASSERT_EQ(Walk(), 0);
    EXPECT_EQ(ctl->GetSucBitMap(), 0xFF);
    const std::string images = dir.Path("regen/prod_a_images");
    auto top = Top();
    EXPECT_EQ(top.Get("package_info", "pkg_inicfg_regened_state"), "forward_regened");
    EXPECT_EQ(top.Get("system", "syspath"), images + "/sys.bin");
    EXPECT_EQ(top.Get("pkgflx0", "filepath"), images + "/nv.bin");
    EXPECT_EQ(top.Get("pkgflx0", "burnaddr"), "0x100000");
    EXPECT_EQ(top.Get("pkgflx0", "storage_type"), "ap_flash");
    EXPECT_EQ(dir.Read("regen/prod_a_images/sys.bin"), "system bytes");
    EXPECT_EQ(dir.Read("regen/prod_a_images/nv.bin"), "nv bytes");
    EXPECT_EQ(args.sys_biname, images + "/sys.bin") << "the reload named the regenerated files";
    EXPECT_NE(dir.Read("imagedata.json").find("ExtractSyncRec"), std::string::npos);
    EXPECT_EQ(ctl->GetRegenCfgUpdFlag(), 1);

    // An old package meets the forward-regenerated configuration: roll back.
    WritePackage(Json{{"version", "110"}, {"images", Images()}});
    dir.Write("regen/prod_a_images/sys.bin", "stale");
    ASSERT_EQ(Walk(), 0);
    EXPECT_EQ(ctl->GetDrMdRollCondHit(), 1);
    EXPECT_EQ(ctl->GetSucBitMap(), 0xFF);
    top = Top();
    EXPECT_EQ(top.Get("package_info", "pkg_inicfg_regened_state"), "backward_restored");
    EXPECT_FALSE(top.HasSection("pkgflx0"));
    EXPECT_EQ(args.pkg_inicfg_regened_intv, SharedDefs::PkgBwdRegenedStateIntV);
    EXPECT_EQ(dir.Read("regen/prod_a_images/sys.bin"), "system bytes") << "drawn onto the configured file";
}

// The command line's run draws only: a package for regeneration mode stops
// after the pre-extract step instead of answering success with nothing drawn.
TEST_F(PackageRun, TheCommandLineRunRefusesARegenerationPackage) {
    WritePackage(Json{{"version", "111"}, {"pkgarg", {{"pkgmode", 1}, {"productname", "prod_a"}}}, {"images", Images()}});
    EXPECT_EQ(BurnCore::PackageRunFromCli(args), SharedDefs::ParameterError);
    EXPECT_TRUE(log.Contains("pkg2img failed, the package needs a regeneration or roll-back run"));
    EXPECT_EQ(args.tRgMdSynCtl->GetSucBitMap(), 0x07);
}

} // namespace
