// The "rgcfgfile" entry and the forward and backward generators of the
// post-extract phase, on a scratch top configuration file.
#include "RegenTestSupport.h"
#include "SetupArgs/RegenCfg.h"
#include "SharedDefs/ErrorCodes.h"
#include "prodsel/CfgRewrite.h"

namespace {

using namespace regen_test;
using Journal::Level;
using SharedDefs::ParameterError;

// Every test starts from the top.ini fixture as the configuration file.
class RegenGen : public GenTest {
protected:
    RegenGen() { Top(ReadString(DataPath("regen/top.ini"))); }

    // The items package control hands over for a forward regeneration.
    void ForwardItems() {
        // Phase 2, step 5 and mode 1 select the forward generator. Any other phase or step is
        // refused at the entry.
        ctl.phase = 2;
        ctl.step = 5;
        ctl.mode = 1;
        ctl.Item("package_info", "pkg_inicfg_regened_state", "forward_regened");
        ctl.Item("bootloader", "blpath", "/regen/bl.bin");
        ctl.Item("bootloader", "burnaddr", "0x1000");
        ctl.Item("bootld2", "blpath", "/regen/bl2.bin");
        ctl.Item("bootld2", "burnaddr", "0x20000");
        ctl.Item("system", "syspath", "/regen/sys.bin");
        ctl.Item("system", "burnaddr", "0x40000");
        ctl.Item("cp_system", "cp_syspath", "/regen/cp.bin");
        ctl.Item("cp_system", "burnaddr", "0x100000");
        // pkgflx0 gets four items: the file path, address 0x3fe000, storage type ap_flash and bind
        // type PKGFLX0.
        for (const char* k : {"filepath", "burnaddr", "storage_type", "bindtype"})
            ctl.Item("pkgflx0", k, std::string(k) == "filepath" ? "/regen/lfs.bin"
                                   : std::string(k) == "burnaddr" ? "0x3fe000"
                                   : std::string(k) == "storage_type" ? "ap_flash" : "PKGFLX0");
    }
    void BackwardItems() {
        // Mode 0 with rollHit set selects the backward generator. Mode 0 without rollHit is
        // refused at the entry.
        ctl.phase = 2;
        ctl.step = 5;
        ctl.mode = 0;
        ctl.rollHit = 1;
        ctl.Item("package_info", "pkg_inicfg_regened_state", "backward_restored");
    }
    // The fake control is passed by address. A null pointer is refused, as the out-of-phase test
    // shows.
    int Run() { return SetupArgs::RegenCfgFile(args, &ctl); }
};

// The forward generator writes the file only when some item changed. The first run rewrites and
// sets regenFlag to 1; the repeat keeps the mtime at 1000, sets regenFlag to 0 and logs a skip.
TEST_F(RegenGen, ForwardRewritesOnceThenSkips) {
    ForwardItems();
    ASSERT_EQ(Run(), 0) << TopText();
    EXPECT_EQ(TopText(), ReadString(DataPath("regen/fwd.golden.ini")));
    EXPECT_EQ(ctl.regenFlag, 1);
    EXPECT_EQ(ctl.finishBits, 2);
    EXPECT_EQ(Files(), std::vector<std::string>{"config.ini"}) << "no temporary file left";
    EXPECT_TRUE(lines.Has(Level::Info, "FwdGenCfgFile update suc"));
    EXPECT_TRUE(lines.Has(Level::Info, "RegenCfgPkgFlxs pkgflx3 remove"));

    // The same items again: nothing changes, the file is not touched.
    SetMtime(cfg, 1000);
    ctl.changed = 0;
    lines.Clear();
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Mtime(cfg), 1000);
    EXPECT_EQ(ctl.regenFlag, 0);
    EXPECT_TRUE(lines.Has(Level::Info, "FwdGenCfgFile update skip"));
    EXPECT_EQ(Files(), std::vector<std::string>{"config.ini"});
}

// The backward generator clears package flex sections and logs them as a bit map, then writes the
// file whether or not anything changed.
TEST_F(RegenGen, BackwardRemovesPackageFlexSectionsAndAlwaysRewrites) {
    BackwardItems();
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(TopText(), ReadString(DataPath("regen/bwd.golden.ini")));
    EXPECT_EQ(ctl.regenFlag, 1);
    EXPECT_EQ(ctl.finishBits, 2);
    EXPECT_TRUE(lines.Has(Level::Debug, "BwdClearPkgFlxs pkgflx bits map 0x8 "));

    // Already restored: no change mark, rewritten all the same.
    SetMtime(cfg, 1000);
    ctl.changed = 0;
    ctl.regenFlag = 0;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(ctl.changed, 0);
    EXPECT_EQ(ctl.regenFlag, 1);
    EXPECT_NE(Mtime(cfg), 1000);
    EXPECT_EQ(Files(), std::vector<std::string>{"config.ini"});

    // Sections pkgflx0 and pkgflx19 give the map 0x80001, which is (1<<19)|(1<<0). pkgflx20 has no
    // bit and stays, and a package_info section with the restored state is appended.
    Top("[pkgflx0]\n[pkgflx19]\n[pkgflx20]\n");
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(lines.Has(Level::Debug, "BwdClearPkgFlxs pkgflx bits map 0x80001 "));
    EXPECT_EQ(TopText(), "[pkgflx20]\n\n[package_info]\npkg_inicfg_regened_state = backward_restored\n\n");
}

// Every refusal of a generator returns its code and leaves the file byte for
// byte as it was, with no temporary file and the update flag untouched.
TEST_F(RegenGen, RefusalsLeaveTheFileUnchanged) {
    struct Case {
        const char* name;
        std::function<void(FakeCtl&)> setup;
        const char* top; // nullptr: the fixture file
        int result;
        const char* line;
    };
    // drop makes a setup step that erases every control item of one section.
    const auto drop = [](const char* section) {
        return [section](FakeCtl& c) {
            std::erase_if(c.items, [&](const auto& s) { return s.first == section; });
        };
    };
    // "bootld2 not regenerated" keeps the file's bootld2 section with no items for it. "incoherent
    // file" has a bootld2 section while bootloader2_support is 0. The last row uses backward mode
    // while the forward state is set.
    const Case cases[] = {
        {"backward state", [](FakeCtl& c) { c.Item("package_info", "pkg_inicfg_regened_state", "backward_restored"); },
         nullptr, SharedDefs::PkgIniCfgRegenStateErr, "Fwd RegenRegenerateStateCfg fail"},
        {"other case", [](FakeCtl& c) { c.Item("package_info", "pkg_inicfg_regened_state", "Forward_Regened"); },
         nullptr, SharedDefs::PkgIniCfgRegenStateErr, "Fwd RegenRegenerateStateCfg fail"},
        {"no state item", drop("package_info"), nullptr, ParameterError, "RegenRegenerateStateCfg section package_info not exist"},
        {"no bootloader items", drop("bootloader"), nullptr, ParameterError, "Fwd RegenRESCfg fail, section_x bootloader"},
        {"no cp_system items", drop("cp_system"), nullptr, ParameterError, "Fwd RegenRESCfg fail, section_x cp_system"},
        {"bootld2 not regenerated", drop("bootld2"), nullptr, ParameterError,
         "FwdGenRESDataCoherentChk fail, bootld2 not regened, but section configured"},
        {"incoherent file", [](FakeCtl&) {}, "[control]\nbootloader2_support = 0\n[bootld2]\n", ParameterError,
         "FwdGenCfgFile FwdGenIniCoherentChk failed"},
        {"draw mode roll back, forward state", [](FakeCtl& c) { c.mode = 0; c.rollHit = 1; }, nullptr,
         SharedDefs::PkgIniCfgRegenStateErr, "Bwd BwdGenStateCfg fail"},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh control with the forward items, so one row's changes cannot
        // carry over.
        ctl = FakeCtl{};
        ForwardItems();
        c.setup(ctl);
        if (c.top) Top(c.top);
        else Top(ReadString(DataPath("regen/top.ini")));
        const std::string before = TopText();
        lines.Clear();
        EXPECT_EQ(Run(), c.result) << c.name;
        EXPECT_EQ(TopText(), before) << c.name;
        EXPECT_EQ(Files(), std::vector<std::string>{"config.ini"}) << c.name;
        EXPECT_EQ(ctl.regenFlag, -7) << c.name;
        // Unlike entry refusals, which leave finishBits at 0, a generator's failure still sets 2.
        EXPECT_EQ(ctl.finishBits, 2) << c.name << ": a generator's failure still finishes the phase";
        EXPECT_TRUE(lines.Has(Level::Error, c.line)) << c.name << "\n" << ::testing::PrintToString(lines.Error());
    }
}

// Each entry check fails with exactly one error line, runs no generator and leaves finishBits at
// 0. Phase 1 rejects steps 4 and 8, phase 0 does not match, and phase 2 rejects step 4. Modes -1
// and 2 are invalid, and mode 0 needs the roll condition.
TEST_F(RegenGen, EntryRefusesOutOfPhaseCallsWithoutRunningAnything) {
    struct Case {
        int phase;
        int64_t step, mode, roll;
        const char* line;
    };
    const Case cases[] = {
        {1, 4, 1, 0, "RegenCfgFile failed, PrSelGenCfgfile , GetCurStep() 4 error"},
        {1, 8, 1, 0, "RegenCfgFile failed, PrSelGenCfgfile , GetCurStep() 8 error"},
        {0, 5, 1, 0, "RegenCfgFile failed, ChkPostGenCfgPhase not match"},
        {2, 4, 1, 0, "RegenCfgFile failed, PostGenCfgfile , GetCurStep() 4 error"},
        {2, 5, -1, 0, "RegenCfgFile failed, CargSyncMode -1 invalid"},
        {2, 5, 2, 1, "RegenCfgFile failed, CargSyncMode 2 invalid"},
        {2, 5, 0, 0, "RegenCfgFile failed, GetDrMdRollCondHit not match"},
    };
    const std::string before = TopText();
    for (const Case& c : cases) {
        ctl = FakeCtl{};
        ctl.phase = c.phase;
        ctl.step = c.step;
        ctl.mode = c.mode;
        ctl.rollHit = c.roll;
        lines.Clear();
        EXPECT_EQ(Run(), ParameterError) << c.line;
        EXPECT_EQ(lines.Error(), std::vector<std::string>{c.line});
        EXPECT_EQ(ctl.finishBits, 0) << c.line;
    }
    lines.Clear();
    EXPECT_EQ(SetupArgs::RegenCfgFile(args, nullptr), ParameterError);
    EXPECT_EQ(lines.Error(), std::vector<std::string>{"RegenCfgFile failed, tRgMdSynCtl para not exist"});
    EXPECT_EQ(TopText(), before);
}

// The muted logger is unmuted for the run and muted again after both a success and a refusal. The
// initial_no_change state is refused with PkgIniCfgRegenStateErr.
TEST_F(RegenGen, MissingFileAndMutedLogger) {
    ForwardItems();
    Para().setOff();
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(lines.Has(Level::Info, "FwdGenCfgFile update suc")) << "unmuted for the run";
    EXPECT_EQ(Para().getOff(), 1) << "muted again";
    ctl.Item("package_info", "pkg_inicfg_regened_state", "initial_no_change");
    EXPECT_EQ(Run(), SharedDefs::PkgIniCfgRegenStateErr);
    EXPECT_EQ(Para().getOff(), 1) << "muted again after a failure";
    // Unmute the logger so the later error lines are captured.
    Para().setOn();

    // With no configuration file, the run fails with FileNotExistErr, names the path in the error
    // and creates nothing.
    fs::remove(cfg);
    lines.Clear();
    EXPECT_EQ(Run(), SharedDefs::FileNotExistErr);
    EXPECT_EQ(lines.Error(), std::vector<std::string>{"FwdGenCfgFile failed, cfgfile(" + cfg + ") not exist"});
    EXPECT_TRUE(Files().empty());
}

// A temporary file that a crashed rewrite left is never put in place of the
// configuration: the next rewrite removes it and writes the new content.
TEST_F(RegenGen, StaleTemporaryFileIsDiscarded) {
    ForwardItems();
    // A leftover hidden temporary named after the configuration is given an old mtime. The rewrite
    // still replaces it with the golden content and keeps the configuration's mode, 0640.
    SetMtime(dir.Write(".config.ini.0123456789ab", "[half\n"), 1000);
    ::chmod(cfg.c_str(), 0640);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(TopText(), ReadString(DataPath("regen/fwd.golden.ini")));
    EXPECT_EQ(Files(), std::vector<std::string>{"config.ini"});
    struct stat st{};
    ::stat(cfg.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the rewrite keeps the file's permission bits";
}

// The user's file stays theirs: a symlinked configuration keeps its link and
// its comments, the file it names gets the new content, and the update flag
// is set only once that content is in place.
TEST_F(RegenGen, ASymlinkedFileIsRewrittenThroughItsLink) {
    // The configuration is replaced by a link to a hand-kept file with a leading comment.
    // onUpdFlag records the file's content at the moment the flag is set.
    ForwardItems();
    const std::string real = dir.Path("kept/config.ini");
    fs::create_directories(dir.Path("kept"));
    const std::string text = "; kept by hand\n" + ReadString(DataPath("regen/top.ini"));
    WriteFile(real, text);
    ::chmod(real.c_str(), 0600);
    fs::remove(cfg);
    fs::create_symlink(real, cfg);
    std::string at_flag;
    ctl.onUpdFlag = [&] { at_flag = ReadString(cfg); };
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(fs::is_symlink(cfg));
    const std::string written = ReadString(real);
    EXPECT_EQ(written.rfind("; kept by hand\n", 0), 0u);
    EXPECT_NE(written, text);
    // The content seen at flag time equals the final content, so the file was complete before the
    // flag was raised.
    EXPECT_EQ(at_flag, written);
    struct stat st{};
    ::stat(real.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A repeated section fails to parse. The run returns FileCheckErr, leaves the text as it was and
// does not leave the logger muted.
TEST_F(RegenGen, AFileThatCannotBeParsedIsNotWritten) {
    ForwardItems();
    Top("[a]\nk = 1\n[a]\n");
    EXPECT_EQ(Run(), SharedDefs::FileCheckErr);
    EXPECT_EQ(TopText(), "[a]\nk = 1\n[a]\n");
    EXPECT_EQ(Para().getOff(), 0);
}

// Only the last extension of the file name is replaced. Dots in the directory are ignored, and a
// name that is only a dot part, as in ".ini" or "..ini", keeps it and gets the suffix appended.
TEST(RegenTempName, LastExtensionReplaced) {
    const std::pair<const char*, const char*> cases[] = {
        {"/d/config.ini", "/d/config.org.back"}, {"/d/setup.old.ini", "/d/setup.old.org.back"},
        {"/d/cfg", "/d/cfg.org.back"},           {"/d/.ini", "/d/.ini.org.back"},
        {"/d.x/cfg", "/d.x/cfg.org.back"},       {"/d/..ini", "/d/..ini.org.back"},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(SetupArgs::SiblingWithSuffix(path, ".org.back"), want);
}

} // namespace
