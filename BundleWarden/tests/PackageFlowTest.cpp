// Package runs with the stand-in extractor: decisions over image-info files,
// the extractor's failures, and whole draw-mode runs.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "decisions/ExtractorRun.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/UserBreak.h"
#include "PackageRun.h"
#include "TestSupport/ReaperSwap.h"

using namespace BundleTest;
using namespace SharedDefs;
namespace fs = std::filesystem;

namespace {

TEST_F(PackageFlow, DrawRunDrawsOnceAndThenFindsTheTargetsCurrent) {
    TestSupport::LogCapture log;
    WritePackage();
    ASSERT_EQ(DrawRun(), 0);
    // No sync record yet: both steps extract, and only the second writes it.
    EXPECT_EQ(ExtractorCalls(), 2);
    EXPECT_EQ(dir.Read("cfg/bl.bin"), "bootloader bytes");
    EXPECT_EQ(dir.Read("cfg/sys.bin"), "system bytes");
    EXPECT_EQ(dir.Read("cfg/cp.bin"), "cp bytes");
    EXPECT_NE(dir.Read("cfg/.img.sync.tmp").find("SYNC TGT: " + args.sys_biname + "\r\n"), std::string::npos);
    EXPECT_TRUE(ReadJsonInfo().contains("ExtractSyncRec"));
    EXPECT_EQ(ctl->GetSucBitMap(), 0x0F);
    EXPECT_EQ(bw.GetExtUpdated(), 1);

    // The package is unchanged: neither step extracts again.
    DateExtractionAndCopiesNow();
    ASSERT_EQ(DrawRun(), 0);
    EXPECT_EQ(ExtractorCalls(), 2);
    EXPECT_TRUE(log.Contains("PkgPreExtNeeded skip, not needed"));
    EXPECT_TRUE(log.Contains("PkgDrMdPostExtNeeded skip, not needed"));
    EXPECT_EQ(bw.GetExtUpdated(), 0);
    EXPECT_EQ(bw.PkgChkExtOnly(args), 0);

    // A configured file changed by hand: the check-only command says so and
    // the next run draws again.
    dir.Write("cfg/cp.bin", "changed");
    EXPECT_EQ(bw.PkgChkExtOnly(args), PkgChkExtNotPassErr);
    ASSERT_EQ(DrawRun(), 0);
    EXPECT_EQ(ExtractorCalls(), 3);
    EXPECT_EQ(dir.Read("cfg/cp.bin"), "cp bytes");
}

TEST_F(PackageFlow, ExtractorFailures) {
    TestSupport::LogCapture log;
    WritePackage();
    args.pkg_extract_exe = dir.Path("none");
    EXPECT_EQ(DrawRun(), FileNotExistErr);
    EXPECT_TRUE(log.Contains("PkgPreExtProc failed, pkg extract exe(" + dir.Path("none") + ") not exist"));
    EXPECT_EQ(ctl->GetFailBitMap(), 0x04);

    args.pkg_extract_exe = dir.Path("cfg");
    fs::create_directories(dir.Path("cfg"));
    EXPECT_EQ(DrawRun(), ParameterError);
    EXPECT_TRUE(log.Contains("PkgPreExtProc except,  ['" + dir.Path("cfg") + "', '-E', '-input'"));
    EXPECT_TRUE(log.Contains("PkgPreExtProc failed, could not start " + dir.Path("cfg") + ": Permission denied"));

    // The tool's own reaper missing: named with its folder, never the
    // extractor, which does not run.
    args.pkg_extract_exe = PKG_STANDIN;
    {
        TestSupport::ReaperSwap swap(dir.Path("lib/childreaper"));
        EXPECT_EQ(DrawRun(), ChildReaperErr);
    }
    EXPECT_TRUE(log.Contains("PkgPreExtProc failed, the tool's reaper " + dir.Path("lib/childreaper") +
                             " is missing; reinstall the tool folder " + dir.Path("lib")));
    EXPECT_EQ(ExtractorCalls(), 0);

    args.pkg_extract_exe = PKG_STANDIN;
    manifest["exit"] = 3;
    WritePackage();
    EXPECT_EQ(DrawRun(), PkgExtractErr);
    EXPECT_TRUE(log.Contains("PkgPreExtProc failed, script excuted ret = 0x00000003"));
    EXPECT_EQ(ExtractorCalls(), 1);

    fs::remove(args.arg_pkg_path_val);
    EXPECT_EQ(DrawRun(), PkgPathNotExistErr);
    // A package that is no file is named for what it is; the extractor never sees it.
    fs::create_directory(args.arg_pkg_path_val);
    EXPECT_EQ(DrawRun(), PkgPathNotExistErr);
    EXPECT_TRUE(log.Contains("arg_pkg_path_val(" + args.arg_pkg_path_val + ") is a folder"));
    EXPECT_EQ(ExtractorCalls(), 1);
}

// A stopped command starts no extractor: whether a step took the stop
// before (the target check's read, say) or it is still to be seen, the
// package step ends with the break and the extractor never runs.
TEST_F(PackageFlow, AStoppedCommandStartsNoExtractor) {
    WritePackage();
    const struct {
        const char* what;
        bool taken; // by a step before the extractor's start
    } stops[] = {{"taken by a step", true}, {"not seen yet", false}};
    for (const auto& s : stops) {
        SCOPED_TRACE(s.what);
        TestSupport::LogCapture log;
        {
            const BreakScope command;
            RequestUserBreak();
            if (s.taken) {
                EXPECT_THROW(CheckUserBreak(), UserBreak);
            }
            EXPECT_EQ(BundleWarden::RunPkgExtractor(args, "PkgPreExtProc", true), DownloadBreakError);
        }
        EXPECT_TRUE(log.Contains("PkgPreExtProc stopped by the operator's break")) << log.Text();
        EXPECT_EQ(ExtractorCalls(), 0);
        EXPECT_FALSE(fs::exists(args.pkg_extract_dir));
    }
    // Not stopped, the same command runs it.
    const BreakScope command;
    EXPECT_EQ(BundleWarden::RunPkgExtractor(args, "PkgPreExtProc", true), 0);
    EXPECT_EQ(ExtractorCalls(), 1);
}

// A start the system cannot make now or refuses is told in its terms, never
// as the extractor's own failed start; the extractor does not run.
// Out of descriptors, the package is not at fault: its closing line names
// the package and its key, and advises the limit, as every such line does.
TEST_F(PackageFlow, APackageOutOfDescriptorsAdvisesTheLimitNotThePath) {
    WritePackage();
    SharedDefs::TakeConfigRefusal();
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
    const int err = errno;
    const int ret = BundleWarden::RunPkgExtractor(args, "PkgPreExtProc", true);
    for (const int fd : taken) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(err, EMFILE);
    EXPECT_EQ(ret, PkgPathNotExistErr);
    const SharedDefs::ConfigRefusal refused = SharedDefs::TakeConfigRefusal();
    EXPECT_EQ(refused.text, "PkgPreExtProc: the package " + args.arg_pkg_path_val + " " + FileLimitProblem(EMFILE) +
                                " (section[package_info] option[arg_pkg_path_val], none when not given)");
    EXPECT_EQ(refused.hint, kOwnFileLimitAdvice);
    EXPECT_EQ(ExtractorCalls(), 0);
}

TEST_F(PackageFlow, AFailedStartTheSystemsDoingIsNotBlamedOnTheExtractor) {
    WritePackage();
    const std::string shortOf = "the system could not start a program now";
    const struct {
        int err;
        std::string says;
    } cases[] = {
        {EAGAIN, shortOf + " (Resource temporarily unavailable): try again"},
        {ENOMEM, shortOf + " (Cannot allocate memory): try again"},
        {EPERM, std::string("the system refused to start ") + PKG_STANDIN +
                    " (Operation not permitted): check the sandbox or security policy the tool runs under"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        TestSupport::LogCapture log;
        {
            TestSupport::ReaperSwap swap(TestSupport::StartFailingReaper(dir, c.err));
            EXPECT_EQ(DrawRun(), ParameterError);
        }
        EXPECT_TRUE(log.Contains("PkgPreExtProc failed, " + c.says)) << log.Text();
        EXPECT_TRUE(log.Contains("PkgPreExtProc except,  ['" + std::string(PKG_STANDIN) + "', '-E'"));
        EXPECT_FALSE(log.Contains(std::string("could not start ") + PKG_STANDIN)) << log.Text();
        EXPECT_EQ(ExtractorCalls(), 0);
    }
}

// Whatever is wrong with what the extractor wrote, every target keeps its
// bytes: the images are checked before the first target is touched.
TEST_F(PackageFlow, ABadImageLeavesEveryTargetAsItWas) {
    TestSupport::LogCapture log;
    struct Case {
        const char* knob;
        Json value;
        int ret;
        const char* line;
    };
    const Case cases[] = {
        {"unsafe_name", "cp.bin", FileCheckErr, ""},             // refused when the image-info file is read
        {"missing", "cp.bin", FileNotExistErr, "copy fail"},     // no source to copy
        {"wrong_hash", "cp.bin", InvalidBodyKeyHashError, "hash value for"},
        {"fifo", "cp.bin", FileCheckErr, "is a FIFO"}, // never waited on
        {"link", "cp.bin", FileCheckErr, "passes through a link in the extraction folder"},
        {"exit", 3, PkgExtractErr, "script excuted ret = 0x00000003"},
    };
    for (const Case& c : cases) {
        Json m = manifest;
        m[c.knob] = c.value;
        dir.Write("fw.pkg", m.dump(1));
        fs::remove_all(args.pkg_extract_dir);
        fs::remove(args.arg_chk_info_path);
        dir.Write("cfg/bl.bin", "old bl");
        dir.Write("cfg/sys.bin", "old sys");
        dir.Write("cfg/cp.bin", "old cp");
        EXPECT_EQ(DrawRun(), c.ret) << c.knob;
        EXPECT_TRUE(log.Contains(c.line)) << c.knob;
        EXPECT_FALSE(ReadJsonInfo().contains("ExtractSyncRec")) << c.knob;
        EXPECT_EQ(dir.Read("cfg/bl.bin"), "old bl") << c.knob;
        EXPECT_EQ(dir.Read("cfg/sys.bin"), "old sys") << c.knob;
        EXPECT_EQ(dir.Read("cfg/cp.bin"), "old cp") << c.knob;
        EXPECT_FALSE(fs::exists(dir.Path("cfg/.img.sync.tmp"))) << c.knob;
    }
    EXPECT_FALSE(fs::exists(dir.Path("cp.bin")));
    // The same package without the fault draws all three.
    WritePackage();
    ASSERT_EQ(DrawRun(), 0);
    EXPECT_EQ(dir.Read("cfg/cp.bin"), "cp bytes");
}

// Whether the pre-extract step must extract again, over image-info files.
TEST_F(PackageFlow, PreExtractDecisions) {
    WritePackage();
    struct Case {
        const char* what;
        Json version;
        Json pkgarg;
        bool sync_rec;
        int64_t state;
        bool pkg_changed;
        int expect;
    };
    const Json none;
    const Json regen{{"pkgmode", 1}, {"productname", "prod_a"}};
    const Case cases[] = {
        {"no sync record", "110", none, false, 0, false, 1},
        {"old format, initial state", "110", none, true, 0, false, 0},
        {"old format, backward restored", "110", none, true, 1, false, 0},
        {"old format, forward regenerated", "110", none, true, 2, false, 1},
        {"package changed", "110", none, true, 0, true, 1},
        {"new format, forward regenerated", "111", regen, true, 2, false, 0},
        {"new format, initial state", "111", regen, true, 0, false, 1},
        {"version 111 without pkgarg is old", "111", none, true, 0, false, 0},
        {"pkgarg in an old package", "110", regen, true, 2, false, PkgOFmtCargExistErr},
        {"pkgarg with mode 0", "111", Json{{"pkgmode", 0}}, true, 0, false, PkgOFmtCargExistErr},
    };
    for (const Case& c : cases) {
        WritePackage();
        Json info{{"version", c.version}, {"imageinfo", Json::array()}};
        if (!c.pkgarg.is_null()) info["pkgarg"] = c.pkgarg;
        WriteInfo(info);
        if (c.sync_rec) {
            ASSERT_EQ(bw.DumpExtSyncRec(args), 0) << c.what;
        }
        if (c.pkg_changed) dir.Write("fw.pkg", "{}");
        args.pkg_inicfg_regened_intv = c.state;
        bw.PkgInfoReset();
        EXPECT_EQ(bw.PkgPreExtNeeded(args), c.expect) << c.what;
    }
    // A new-format package whose product is not the selected one.
    WritePackage();
    WriteInfo(Json{{"version", "111"}, {"pkgarg", regen}, {"imageinfo", Json::array()}});
    ASSERT_EQ(bw.DumpExtSyncRec(args), 0);
    args.pkg_inicfg_regened_intv = 2;
    auto& asso = args.tTransPara->GetAssoPara();
    asso.select_product_support = 1;
    asso.selected_product = "prod_b";
    bw.PkgInfoReset();
    EXPECT_EQ(bw.PkgPreExtNeeded(args), 1);
    asso.selected_product = "prod_a";
    bw.PkgInfoReset();
    EXPECT_EQ(bw.PkgPreExtNeeded(args), 0);
}

TEST_F(PackageFlow, StepDispatchRefusals) {
    TestSupport::LogCapture log;
    args.pkgflag = 2;
    EXPECT_EQ(bw.Pkg2Img(args), ParameterError);
    args.pkgflag = 1;
    EXPECT_EQ(bw.Pkg2Img(args), ParameterError) << "no step controller";
    NewRun();
    ctl->SetCurStepVal(ctl->step_product_sel_load);
    EXPECT_EQ(bw.Pkg2Img(args), ParameterError);
    ctl->SetCurPostExtStep();
    EXPECT_EQ(bw.Pkg2Img(args), FileCheckErr);
    EXPECT_TRUE(log.Contains("Pkg2Img step err, ChkPreExtSuc 0"));
    // A configuration regenerated forward meets an old package: roll back,
    // which needs product selection.
    WritePackage();
    NewRun();
    args.pkg_inicfg_regened_intv = 2;
    args.backward_cfg_restore_en = 1;
    ASSERT_EQ(bw.Pkg2Img(args), 0);
    EXPECT_EQ(ctl->GetDrMdRollCondHit(), 1);
    ctl->SetCurPostExtStep();
    EXPECT_EQ(bw.Pkg2Img(args), ParameterError);
    EXPECT_TRUE(log.Contains("Pkg2Img DrawRollBack mode not allowed, please check config."));
}

} // namespace
