// Package runs driven by the host through do_main on the real production
// line and its package controller: each step is one "pkg2img", and the
// command says "pkg2img success" only when the step controller stands at the
// end of its run (the post-extract step of a draw run, the record-dump step
// of a regeneration run). The extractor is the stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "BurnCore/DoMain.h"
#include "BurnCore/UserBreak.h"
#include "setup/ConfigServiceDefault.h"
#include "FrontFakes.h"
#include "Journal/Paths.h"
#include "PackageSamples.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/UserBreak.h"
#include "TestSupport/Files.h"
#include "TestSupport/HeldCommand.h"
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
            TestSupport::UsePackageIn(a, dir, extractor);
            TestSupport::SelectProductA(a, dir);
            const auto path = [&](const std::string& v) { return v.empty() || v[0] == '/' ? v : dir.Path(v); };
            a.bl_biname = path(top.Get("bootloader", "blpath"));
            a.sys_biname = path(top.Get("system", "syspath"));
            a.cp_sys_biname = path(top.Get("cp_system", "cp_syspath"));
            a.blburnaddr = blburnaddr;
            a.cfgfile = cfg;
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
    std::string extractor = PKG_STANDIN;
    std::optional<int64_t> blburnaddr;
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

// An entry whose address is out of place is refused before the first copy:
// every production target keeps what it held.
TEST_F(PkgStepsThroughDoMain, ADrawRunRefusedForOneEntryLeavesEveryTarget) {
    blburnaddr = 0x800000;
    Reload();
    const struct {
        const char* type;
        int64_t addr;
        const char* says;
    } cases[] = {
        {"BL", -1, "PkgChkTgtBinsDrMd not match lna"},
        {"CP", -2, "address 0x-2 is no logical address"}, // no burnaddr to compare with
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        for (const char* name : {"cfg/bl.bin", "cfg/sys.bin", "cfg/cp.bin"}) dir.Write(name, "production");
        Json images = Images();
        for (Json& image : images)
            if (image["type"] == c.type) image["addr"] = c.addr;
        dir.Write("fw.pkg", Json{{"version", "110"}, {"images", images}}.dump(1));
        ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
        ASSERT_EQ(Run(ctl->step_prextract), 0) << Dump();
        EXPECT_NE(Run(ctl->step_postextract), 0);
        EXPECT_FALSE(LinesWith(c.says).empty()) << Dump();
        for (const char* name : {"cfg/bl.bin", "cfg/sys.bin", "cfg/cp.bin"}) EXPECT_EQ(dir.Read(name), "production");
    }
}

// A draw configuration whose image file is one of the tool's own files: the
// run is refused before any copy, naming the key and the file; that file and
// every other target keep what they held.
TEST_F(PkgStepsThroughDoMain, ADrawRunOntoAFileOfTheToolCopiesNothing) {
    const std::string tool = Journal::GetPyExeScriptDir();
    const struct {
        std::string target;
        const char* key;
        const char* was; // the draw configuration's file that the target stands in for
        const char* is;
        bool program;
    } cases[] = {
        {cfg, "system[syspath]", "cfg/sys.bin", "is the configuration in use", false},
        {tool + "/PRMgrCfg.json", "system[syspath]", "cfg/sys.bin", "is the product file", false},
        {tool + "/logging.conf", "cp_system[cp_syspath]", "cfg/cp.bin", "is the logging configuration", false},
        {tool + "/efuse_config.xml", "bootloader[blpath]", "cfg/bl.bin", "is the eFuse XML", false},
        {tool + "/efuse_config.xsd", "system[syspath]", "cfg/sys.bin", "is the eFuse schema", false},
        {tool + "/BurnCore", "system[syspath]", "cfg/sys.bin", "is a program or library of the tool", true},
        {tool + "/childreaper", "cp_system[cp_syspath]", "cfg/cp.bin", "is a program or library of the tool", true},
        {tool + "/OtpKit/OtpBuilder", "system[syspath]", "cfg/sys.bin", "is a program or library of the tool", true},
    };
    dir.Write("fw.pkg", Json{{"version", "110"}, {"images", Images()}}.dump(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::string text = PackageSamples::TopConfig;
        text.replace(text.find(c.was), std::string(c.was).size(), c.target);
        dir.Write("config.ini", text);
        for (const char* name : {"cfg/bl.bin", "cfg/sys.bin", "cfg/cp.bin"}) dir.Write(name, "production");
        if (c.target != cfg) {
            std::filesystem::create_directories(std::filesystem::path(c.target).parent_path());
            TestSupport::WriteFile(c.target, "own file");
            if (c.program) std::filesystem::permissions(c.target, std::filesystem::perms::owner_all);
        }
        const std::string before = TestSupport::ReadString(c.target);
        Reload();
        ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
        ASSERT_EQ(Run(ctl->step_prextract), 0) << Dump();
        EXPECT_EQ(Run(ctl->step_postextract), SharedDefs::ParameterError) << Dump();
        EXPECT_FALSE(LinesWith("PkgSyncOneBin refused, " + std::string(c.key) + ": " + c.target + " " + c.is).empty())
            << Dump();
        EXPECT_EQ(TestSupport::ReadString(c.target), before);
        for (const char* name : {"cfg/bl.bin", "cfg/sys.bin", "cfg/cp.bin"}) {
            if (dir.Path(name) != c.target) {
                EXPECT_EQ(dir.Read(name), "production") << name;
            }
        }
        if (c.target != cfg) std::filesystem::remove(c.target);
    }
}

// A host's break while the extractor runs (RequestUserBreak from another
// thread, as its signal handler would) ends the extractor and everything it
// started before the command comes back with the break code; nothing of the
// extraction is written, then or later.
TEST_F(PkgStepsThroughDoMain, AHostsBreakEndsTheExtractorAndItsGroup) {
    dir.Write("fw.pkg", Json{{"version", "110"}, {"images", Images()}}.dump(1));
    // The extractor holds before it writes anything; let go, it would unpack.
    TestSupport::HeldCommand held(dir, "extractor");
    extractor = dir.Write("extract.sh", "#!/bin/sh\n" + held.HoldLines() + "exec '" PKG_STANDIN "' \"$@\"\n");
    std::filesystem::permissions(extractor, std::filesystem::perms::owner_all);
    Reload();

    int ret = -1;
    std::thread host([&] { ret = Run(ctl->step_prextract); });
    const bool started = held.WaitStarted();
    const pid_t group = started ? held.Group() : 0;
    BurnCore::RequestUserBreak();
    host.join();
    ASSERT_TRUE(started) << Dump();
    EXPECT_EQ(ret, SharedDefs::DownloadBreakError) << Dump();
    EXPECT_FALSE(TestSupport::GroupAlive(group)) << "the extractor's group outlived the command";
    EXPECT_FALSE(LinesWith("PkgPreExtProc stopped by the operator's break").empty()) << Dump();
    EXPECT_FALSE(LinesWith("pkg2img failed, ret=0x00000099").empty()) << Dump();

    held.Release(); // a surviving extractor would unpack now
    EXPECT_FALSE(std::filesystem::exists(dir.Path("imagedata.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("pkg_extract_tmp")));
}

// A break asked while no command ran (a host's break after its last
// command) is none of the next pkg2img's concern: its extractor runs.
TEST_F(PkgStepsThroughDoMain, AnEarlierBreakDoesNotStopTheNextExtraction) {
    dir.Write("fw.pkg", Json{{"version", "110"}, {"images", Images()}}.dump(1));
    SharedDefs::ResetUserBreak(); // this thread has looked before, as in an earlier command
    BurnCore::RequestUserBreak();
    ASSERT_EQ(Run(ctl->step_prextract), 0) << Dump();
    ASSERT_EQ(Run(ctl->step_postextract), 0) << Dump();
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
