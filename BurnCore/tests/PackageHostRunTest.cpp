// Whole package runs as a host drives them through do_main, on the real
// production line and configuration component with the stand-in extractor:
// "setcfgfile" and "loadpara", then per step the host's marks on its step
// controller and "pkg2img", "rgcfgfile" after the regeneration step and
// "loadpara" again at the reload step.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BurnCore/DoMain.h"
#include "PackageSamples.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/LdCallPara.h"
#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/ToolDir.h"
#include "setup/ToolState.h"

namespace fs = std::filesystem;
using BurnCore::do_main;

namespace {

using PackageSamples::Images;
using PackageSamples::Json;

// The top configuration file: documented, as users keep it, and reached
// through a symlink.
const char* const kTopCfg = R"(# Bench configuration, kept by hand.

[config]
# one line on this bench
linenum = 1

[package_info]
# package run, product prod_a
pkgflag = 1
pkg_inicfg_regened_state = initial_no_change
backward_cfg_restore_en = 1
pkg_extract_exe = @EXTRACTOR@
arg_pkg_path_val = @DIR@/fw.pkg
select_product_support = 1
pkg_bins_regen_targetdir = @DIR@/regen
old_package_defined_product = prod_a
selected_product = prod_a
selected_base_inicfg_type = uart
selected_regen_subdir_postfix = _images
select_ovwr_storcfg = 0
pkg_drmd_burnaddr_nocompare = 1

[bootloader]
blpath = @DIR@/cfg/bl.bin
burnaddr = 0x0

[system]
syspath = @DIR@/cfg/sys.bin
burnaddr = 0x10000

[cp_system]
cp_syspath = @DIR@/cfg/cp.bin
burnaddr = 0x0

[storage_cfg]
opt_storage_list = ap_flash cp_flash
cp_flash_spec_images = cp_system
ap_flash_size = 0x400000
cp_flash_size = 0x100000
cp_flash_base_addr = 0x8800000
)";

// Replaces each occurrence of what with with; the next search starts past the inserted text, so a
// with that contains what is not rescanned. For example, Replace("a@DIR@b@DIR@", "@DIR@", "/t")
// gives "a/tb/t".
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Each test starts from a temp directory that holds the product-set file, both base inis, old
// configured images and the top configuration under kept/, reached through the config.ini link,
// after "setcfgfile" and "loadpara" have both returned 0.
class PackageHostRun : public ::testing::Test {
protected:
    void SetUp() override {
        // ToolState is a single instance shared by every test in the process, so it is reset here
        // and again in TearDown, and no test sees another's state.
        BurnCore::ToolState::Instance().ResetForTests();
        dir.Write("PRMgrCfg.json", R"({"product_sets": [{"prod_name": "prod_a", "specific_info": {},
            "base_uart_config_file": "prod_a_uart.ini", "base_usb_config_file": "prod_a_usb.ini",
            "storage_info": [{"NAME": "AP", "BASE_LNA": "0x800000", "BASE_SIZE": "0x400000"}]}]})");
        dir.Write("prod_a_uart.ini", "[config]\nlinenum = 1\n");
        dir.Write("prod_a_usb.ini", "[config]\nlinenum = 1\n");
        // A placeholder so the load finds a package; WritePackage overwrites it before each Walk.
        dir.Write("fw.pkg", "{}"); // the load wants a package; each test writes its own
        dir.Write("cfg/bl.bin", "old bl");
        dir.Write("cfg/sys.bin", "old sys");
        dir.Write("cfg/cp.bin", "old cp");
        // real keeps the link's target, so Top and the comment checks read the file that is behind
        // the link.
        real = dir.Write("kept/config.ini", Replace(Replace(kTopCfg, "@DIR@", dir.Path()), "@EXTRACTOR@", PKG_STANDIN));
        fs::create_symlink(real, dir.Path("config.ini"));
        SharedDefs::CmdArgs c;
        c.cfgfile = dir.Path("config.ini");
        // An ASSERT in SetUp stops the fixture, so a failed setcfgfile or load fails the test
        // before its body runs.
        ASSERT_EQ(do_main("setcfgfile", c), 0);
        ASSERT_EQ(Load(), 0);
    }
    void TearDown() override { BurnCore::ToolState::Instance().ResetForTests(); }

    // Each load gets a fresh LdCallPara set by SetInterEmptyAssPara and returns do_main's code
    // unchanged.
    int Load() {
        SharedDefs::CmdArgs c;
        c.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
        c.tLdCallPara->SetInterEmptyAssPara();
        return do_main("loadpara", c);
    }
    // The package command gets the current ctl, so the step controller of this walk records what
    // it did.
    int Pkg2Img() {
        SharedDefs::CmdArgs c;
        c.tRgMdSynCtl = ctl;
        return do_main("pkg2img", c);
    }
    // Every step of a run with the host's part between the package commands.
    int Walk() {
        // A fresh controller for each walk, so the success map and the flags that are checked come
        // from this run alone.
        ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
        // The three callables go in the order package command, reload, configuration regeneration;
        // WalkRun decides when each one runs between the host's marks.
        return PackageSamples::WalkRun(*ctl, {[&] { return Pkg2Img(); }, [&] { return Load(); },
                                              [&] {
                                                  SharedDefs::CmdArgs c;
                                                  c.tRgMdSynCtl = ctl;
                                                  return do_main("rgcfgfile", c);
                                              }});
    }
    // dump(1) writes the manifest indented by one space per level.
    void WritePackage(const Json& manifest) { dir.Write("fw.pkg", manifest.dump(1)); }
    // Parses the file behind the link again on each call, so it shows what the last walk wrote.
    SetupArgs::IniFile Top() const {
        SetupArgs::IniFile top;
        top.ReadFile(real);
        return top;
    }

    TestSupport::TempDir dir;
    // Declared after dir, so dir.Path() is ready when this member is initialized.
    TestSupport::ToolDirScope tool{dir.Path()};
    TestSupport::LogCapture log;
    std::string real;
    std::shared_ptr<RebuildShared::PkgRgMdSynCtl> ctl;
};

TEST_F(PackageHostRun, RegenerationThenRollBack) {
    WritePackage(PackageSamples::RegenPackage());
    ASSERT_EQ(Walk(), 0);
    EXPECT_EQ(ctl->GetSucBitMap(), 0xFF);
    EXPECT_EQ(ctl->GetRegenCfgUpdFlag(), 1);
    const std::string images = dir.Path("regen/prod_a_images");
    EXPECT_EQ(dir.Read("regen/prod_a_images/sys.bin"), "system bytes");
    EXPECT_EQ(dir.Read("regen/prod_a_images/nv.bin"), "nv bytes");
    // Regeneration wrote its images under regen/prod_a_images, and only the configuration was
    // repointed to them.
    EXPECT_EQ(dir.Read("cfg/sys.bin"), "old sys") << "regeneration leaves the configured files alone";

    // The configuration was rewritten through its link, with its comments.
    EXPECT_TRUE(fs::is_symlink(dir.Path("config.ini")));
    auto top = Top();
    EXPECT_EQ(top.Get("package_info", "pkg_inicfg_regened_state"), "forward_regened");
    EXPECT_EQ(top.Get("system", "syspath"), images + "/sys.bin");
    // The regenerated nv image, which has no section of its own in the top file, is named through
    // a pkgflx0 section.
    EXPECT_EQ(top.Get("pkgflx0", "filepath"), images + "/nv.bin");
    const std::string text = dir.Read("kept/config.ini");
    for (const char* comment : {"# Bench configuration, kept by hand.\n\n[config]\n# one line on this bench\n",
                                "# package run, product prod_a\n"})
        EXPECT_NE(text.find(comment), std::string::npos) << comment;

    // An old package meets the forward-regenerated configuration: roll back.
    WritePackage(Json{{"version", "110"}, {"images", Images()}});
    ASSERT_EQ(Walk(), 0);
    EXPECT_EQ(ctl->GetDrMdRollCondHit(), 1);
    EXPECT_EQ(ctl->GetSucBitMap(), 0xFF);
    top = Top();
    EXPECT_EQ(top.Get("package_info", "pkg_inicfg_regened_state"), "backward_restored");
    // Restoring drops the flex section that regeneration added, while the link and the hand-kept
    // comments stay.
    EXPECT_FALSE(top.HasSection("pkgflx0"));
    EXPECT_TRUE(fs::is_symlink(dir.Path("config.ini")));
    EXPECT_NE(dir.Read("kept/config.ini").find("# one line on this bench\n"), std::string::npos);
}

} // namespace
