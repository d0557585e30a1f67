// [package_info]: package switch, regeneration state, draw-mode switches,
// extractor arguments, and the default package product frame.
#include "LoadTestSupport.h"
#include "ProductDeck/ProductDeckClass.h"
#include "CjkGuard.h"
#include "PackageLoaders.h"
#include "SharedDefs/ErrorCodes.h"

namespace {

using namespace cfgload_test;
using Journal::Level;
using SetupArgs::CfgRecords;
using SetupArgs::LoadPkgInfo;
using Strings = std::vector<std::string>;

class PkgInfoTest : public LoaderTest {
protected:
    int Load(const std::string& text) {
        conf = Conf(text);
        return LoadPkgInfo(args, conf, rec);
    }
    const SetupArgs::PackageInfo& pi() const { return rec.package_info; }
    Strings List() const { return *rec.package_info.pkg_extract_para_list; }
    std::string Tool(const std::string& name) const { return SetupArgs::GetPyExeScriptDir() + "/" + name; }
};

TEST_F(PkgInfoTest, NoSectionResetsTheRecord) {
    rec.package_info.pkgflag = 1;
    rec.package_info.pkg_extract_exe = "x";
    rec.package_info.selinfo.select_product_support = 1;
    *rec.package_info.pkg_extract_para_list = {"old"};
    EXPECT_EQ(Load("[config]\nselect_product_support = 1\n"), 0);
    EXPECT_EQ(pi().pkgflag, 0);
    EXPECT_EQ(pi().pkg_extract_exe, "");
    EXPECT_EQ(pi().arg_extract_dir_opt, "");
    EXPECT_EQ(pi().arg_info_path_val, "imagedata.json");
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(pi().selinfo.select_product_support, 0);
}

TEST_F(PkgInfoTest, EmptySection) {
    EXPECT_EQ(Load("[package_info]\n"), 0);
    EXPECT_EQ(pi().pkgflag, 0);
    EXPECT_EQ(pi().pkg_inicfg_regened_intv, 0);
    EXPECT_TRUE(lines.Has(Level::Debug, "config, pkg_inicfg_regened_state default"));
    EXPECT_EQ(pi().pkg_extract_exe, Tool("unpackr.exe"));
    EXPECT_EQ(List(), (Strings{"-E", "-input", "", "", "", "", ""}));
    EXPECT_TRUE(lines.Has(Level::Error, "invalid config, pkg extract pkg \"\""));
    EXPECT_TRUE(lines.Has(Level::Error, "invalid config, pkg extract exe \"" + Tool("unpackr.exe") + "\""));
}

TEST_F(PkgInfoTest, SwitchesAndStates) {
    struct Case {
        const char* keys;
        int result;
        int64_t pkgflag, intv, backward, drmd;
    } cases[] = {
        {"pkgflag = 1\npkg_drmd_pkgflx_support = 1\n", 0, 1, 0, 0, 1},
        {"pkgflag = yes\npkg_drmd_pkgflx_support = 2\n", 0, 0, 0, 0, 0},
        {"pkgflag = 2\n", 0, 0, 0, 0, 0},
        {"pkg_inicfg_regened_state = forward_regened\n", 0, 0, 2, 0, 0},
        {"pkg_inicfg_regened_state = backward_restored\n", 0, 0, 1, 0, 0},
        // backward_cfg_restore_en: present switches it on, unless it says 0
        {"backward_cfg_restore_en = 0\n", 0, 0, 0, 0, 0},
        {"backward_cfg_restore_en = 00\n", 0, 0, 0, 0, 0},
        {"backward_cfg_restore_en = 1\n", 0, 0, 0, 1, 0},
        {"backward_cfg_restore_en =\n", 0, 0, 0, 1, 0},
        {"backward_cfg_restore_en = yes\n", 0, 0, 0, 1, 0},
        {"backward_cfg_restore_en = 4294967296\n", 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        rec = CfgRecords();
        EXPECT_EQ(Load(std::string("[package_info]\n") + c.keys), c.result) << c.keys;
        EXPECT_EQ(pi().pkgflag, c.pkgflag) << c.keys;
        EXPECT_EQ(pi().pkg_inicfg_regened_intv, c.intv) << c.keys;
        EXPECT_EQ(pi().backward_cfg_restore_en, c.backward) << c.keys;
        EXPECT_EQ(pi().pkg_drmd_pkgflx_support, c.drmd) << c.keys;
    }
}

TEST_F(PkgInfoTest, UnknownRegenerationState) {
    for (const char* state : {"", "FORWARD_REGENED"}) {
        rec.package_info.pkg_inicfg_regened_intv = 1;
        EXPECT_EQ(Load(std::string("[package_info]\npkgflag = 1\npkg_inicfg_regened_state = ") + state + "\n"),
                  SharedDefs::PkgIniCfgRegenStateErr);
        EXPECT_TRUE(lines.Has(Level::Error, std::string("invalid config, section[package_info] "
                                                         "option[pkg_inicfg_regened_state] value \"") +
                                                 state + "\" is not a regeneration state"));
        EXPECT_EQ(pi().pkg_inicfg_regened_intv, 1) << "unchanged";
        EXPECT_EQ(pi().pkgflag, 1);
    }
}

TEST_F(PkgInfoTest, ValidPackageDefaultsInItsFolder) {
    const std::string pkg = dir.Write("pk/fw.pkg", "PKG");
    dir.Write("unpackr.exe", "");
    EXPECT_EQ(Load("[package_info]\npkgflag = 1\narg_pkg_path_val = pk/fw.pkg\npkg_extract_exe = " + dir.Path("unpackr.exe") +
                   "\n"),
              0);
    EXPECT_EQ(List(), (Strings{"-E", "-input", pkg, "-info", dir.Path("pk/imagedata.json"), "-dir",
                               dir.Path("pk/pkg_extract_tmp")}));
    EXPECT_FALSE(lines.Contains("pkg extract"));

    EXPECT_EQ(Load("[package_info]\npkgflag = 1\narg_pkg_path_val = pk/fw.pkg\narg_extract_opt = -X\n"
                   "arg_info_path_opt = -i\narg_info_path_val = info/x.json\narg_extract_dir_opt = -o\n"
                   "arg_extract_dir_val = " + dir.Path("out") + "\n"),
              0);
    EXPECT_EQ(List(), (Strings{"-X", "-input", pkg, "-i", dir.Path("info/x.json"), "-o", dir.Path("out")}));
}

TEST_F(PkgInfoTest, InvalidPackageLeavesTheLastFourEmpty) {
    dir.Write("fw.pkg", "PKG");
    for (const std::string& keys : {std::string("pkgflag = 1\narg_pkg_path_val = gone.pkg\n"),
                                    std::string("pkgflag = 0\narg_pkg_path_val = fw.pkg\n")}) {
        EXPECT_EQ(Load("[package_info]\n" + keys + "arg_info_path_val = i.json\narg_extract_dir_opt = -dir\n"), 0);
        EXPECT_EQ(List(), (Strings{"-E", "-input", pi().arg_pkg_path_val, "", "", "", ""})) << keys;
        EXPECT_TRUE(lines.Contains("invalid config, pkg extract pkg \"" + pi().arg_pkg_path_val + "\""));
    }
}

TEST_F(PkgInfoTest, ExtractorPathRules) {
    EXPECT_EQ(Load("[package_info]\npkg_extract_exe = tools/unp\n"), 0);
    EXPECT_EQ(pi().pkg_extract_exe, Tool("tools/unp")) << "relative to the tool folder";
    EXPECT_EQ(Load("[package_info]\npkg_extract_exe =\n"), 0);
    EXPECT_EQ(pi().pkg_extract_exe, "");
}

TEST_F(PkgInfoTest, PackagePathWithCjkCharacters) {
    if (SetupArgs::chk_chinese_forbid() == 0) GTEST_SKIP() << "CJK paths are allowed on this tool folder";
    *rec.package_info.pkg_extract_para_list = {"previous"};
    EXPECT_EQ(Load("[package_info]\npkgflag = 0\narg_pkg_path_val = \xE5\x9B\xBA\xE4\xBB\xB6.pkg\n"),
              SharedDefs::ChineseCharsErr);
    EXPECT_TRUE(lines.Has(Level::Error, "LoadPara failed, arg_pkg_path_val  " + dir.Path("\xE5\x9B\xBA\xE4\xBB\xB6.pkg") +
                                            ", contain chinese "));
    EXPECT_EQ(List(), Strings{"previous"}) << "the list of the previous load stays";
}

// --- default package product frame ---------------------------------------------

TEST_F(PkgInfoTest, DefaultPackageFrame) {
    const SetupArgs::IniFile none;
    auto held = std::make_shared<const ProductDeck::ProductDeckClass>();
    args.tMVRPRFrm = held;
    args.mvr_prmgrcfg_path = "kept";
    rec.package_info.selinfo.select_product_support = 1;
    EXPECT_EQ(SetupArgs::ChkAndLdDefaultMVR(args, none, rec), 0);
    EXPECT_EQ(args.tMVRPRFrm, held);
    EXPECT_EQ(args.mvr_prmgrcfg_path, "kept");

    args.tMVRPRFrm.reset();
    EXPECT_EQ(SetupArgs::ChkAndLdDefaultMVR(args, none, rec), SharedDefs::ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "ChkAndLdDefaultMVR failed, select_product_support 1, tMVRPRFrm not  exist"));

    rec.package_info.selinfo.select_product_support = 0;
    EXPECT_EQ(SetupArgs::ChkAndLdDefaultMVR(args, none, rec), 0);
    ASSERT_TRUE(args.tMVRPRFrm);
    EXPECT_EQ(args.mvr_prmgrcfg_path, "");
    EXPECT_EQ(args.tMVRPRFrm->GetLoadStat(), 0);
    EXPECT_TRUE(args.tMVRPRFrm->product_dict.empty());
}

} // namespace
