// "rgcfgfile" end to end: the host's package step controller through the
// command entry into configuration regeneration and back, on the shipped
// configuration.
#include <gtest/gtest.h>

#include <filesystem>

#include "BurnCore/DoMain.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/LdCallPara.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/ToolDir.h"
#include "ToolSetupFakes.h"

using namespace BurnCore;
using namespace ToolSetupTest;
namespace fs = std::filesystem;

namespace {

class Rgcfgfile : public ::testing::Test {
protected:
    void SetUp() override {
        auto& st = ToolState::Instance();
        st.ResetForTests();
        st.InstallProductLine(line);
        dir.Write("PRMgrCfg.json", "{\"product_sets\": []}");
        // The third parent of BURN_TEST_DATA is taken as the repository root, whose
        // config/config.ini is the shipped configuration.
        const auto repo = fs::path(BURN_TEST_DATA).parent_path().parent_path().parent_path();
        cfg = dir.Write("config.ini", TestSupport::ReadString((repo / "config" / "config.ini").string()));
        SharedDefs::CmdArgs load;
        load.cfgfile = cfg;
        ASSERT_EQ(do_main("setcfgfile", load), 0);
        // The same args go on to loadpara, so the cfgfile set for setcfgfile is still set, now
        // with an empty-assigned load-call parameter added.
        load.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
        load.tLdCallPara->SetInterEmptyAssPara();
        ASSERT_EQ(do_main("loadpara", load), 0);
    }
    void TearDown() override { ToolState::Instance().ResetForTests(); }

    TestSupport::TempDir dir;
    // Members are built in declaration order, so this scope starts after dir's folder exists and
    // ends before that folder is removed.
    TestSupport::ToolDirScope tool{dir.Path()};
    std::string cfg;
    std::shared_ptr<FakeProductLine> line = std::make_shared<FakeProductLine>();
    TestSupport::LogCapture cap;
};

TEST_F(Rgcfgfile, ForwardRegenerationReachesTheFileAndTheHostsController) {
    auto ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
    ctl->SetPostGenCfgPhase();
    ctl->SetCurStepVal(ctl->step_regen);
    ctl->SetCargSyncMode(1);
    auto& items = ctl->pkg_rgcfginfo;
    items.AppendItem("package_info", {"pkg_inicfg_regened_state", "forward_regened"});
    // Each section gets its own image path, named after it, with burnaddr 0x10000: system becomes
    // dir/system.bin.
    for (const auto& [section, key] : {std::pair{"bootloader", "blpath"}, {"system", "syspath"}, {"cp_system", "cp_syspath"}}) {
        items.AppendItem(section, {key, dir.Path(std::string(section) + ".bin")});
        items.AppendItem(section, {"burnaddr", "0x10000"});
    }
    items.AppendItem("pkgflx0", {"filepath", dir.Path("lfs.bin")});

    SharedDefs::CmdArgs c;
    c.tRgMdSynCtl = ctl;
    ASSERT_EQ(do_main("rgcfgfile", c), 0);
    EXPECT_TRUE(Logged(cap, "rgcfgfile success"));
    EXPECT_EQ(ctl->GetRegenCfgUpdFlag(), 1);
    EXPECT_EQ(ctl->gen_cfg_phase_finish_bitmap, 2);
    // The file is read back from disk, so the checks prove the regeneration wrote into the
    // temporary copy.
    SetupArgs::IniFile top;
    top.ReadFile(cfg);
    EXPECT_EQ(top.Get("system", "syspath"), dir.Path("system.bin"));
    EXPECT_EQ(top.Get("pkgflx0", "filepath"), dir.Path("lfs.bin"));
    EXPECT_EQ(top.Get("package_info", "pkg_inicfg_regened_state"), "forward_regened");
}

TEST_F(Rgcfgfile, WithoutAControllerItIsRefused) {
    // The whole text is kept, so any write at all by the refused call would show.
    const std::string before = TestSupport::ReadString(cfg);
    SharedDefs::CmdArgs c;
    EXPECT_EQ(do_main("rgcfgfile", c), SharedDefs::ParameterError);
    EXPECT_TRUE(Logged(cap, "RegenCfgFile failed, tRgMdSynCtl para not exist"));
    EXPECT_EQ(TestSupport::ReadString(cfg), before);
}

} // namespace
