// Path conversion of a product's base ini.
#include "LoadTestSupport.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ErrorCodes.h"
#include "prodsel/BaseIniPathConv.h"

namespace {

using namespace cfgload_test;
using SetupArgs::BaseIniPathConvPara;

// An absolute base path, so relative names from the file map resolve against its folder "/p/base":
// "../img/bl.bin" becomes "/p/img/bl.bin".
const std::string kBase = "/p/base/uart.ini";

TEST(PathConv, SwitchAndPairLists) {
    struct Case {
        const char* config; // body of [config]
        int result;
        std::map<std::string, std::string> fileMap, toolMap;
        // The switch value as read: 0 when the key is absent, and "yes" reads as 1.
        int64_t avail;
    };
    // Only a switch of 1 fills the maps, and switches of 0 and 2 leave them empty. Blank entries
    // and spaces around ':' are dropped. A repeated key keeps its last value (system:a, then
    // system:syspath). A pair splits at its first colon, so "x:y:z" maps x to "y:z". An entry with
    // no colon gives result 2 and keeps the pairs before it.
    const Case cases[] = {
        {"a = 1\n", 0, {}, {}, 0},
        {"path_convert_cfg_avail = 0\npathconv_to_file_basedir_pairs = bootloader:blpath\n", 0, {}, {}, 0},
        {"path_convert_cfg_avail = 2\npathconv_to_file_basedir_pairs = bootloader:blpath\n", 0, {}, {}, 2},
        {"path_convert_cfg_avail = yes\n", 0, {}, {}, 1},
        {"path_convert_cfg_avail = 1\npathconv_to_file_basedir_pairs = ; bootloader : blpath ;\n", 0,
         {{"bootloader", "blpath"}}, {}, 1},
        {"path_convert_cfg_avail = 1\npathconv_to_file_basedir_pairs = system:a;system:syspath\n"
         "pathconv_to_tool_basedir_pairs = x:y:z\n",
         0, {{"system", "syspath"}}, {{"x", "y:z"}}, 1},
        {"path_convert_cfg_avail = 1\npathconv_to_file_basedir_pairs = bootloader:blpath;bootld2\n", 2,
         {{"bootloader", "blpath"}}, {}, 1},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so the error check below sees only this case's lines.
        ParaCapture lines;
        BaseIniPathConvPara conv(kBase);
        EXPECT_EQ(conv.ParsePathConvCfg(Conf(std::string("[config]\n") + c.config)), c.result) << c.config;
        EXPECT_EQ(conv.pathconv_to_file_basedir_pairs_dict, c.fileMap) << c.config;
        EXPECT_EQ(conv.pathconv_to_tool_basedir_pairs_dict, c.toolMap) << c.config;
        EXPECT_EQ(conv.path_convert_cfg_avail_val, c.avail) << c.config;
        // Only the failing case must log the bad entry, named as pairx(bootld2).
        if (c.result != 0) {
            EXPECT_TRUE(lines.Has(Journal::Level::Error,
                                  "LPrSelGenFrBaseCfg failed, pathconv_to_file_basedir_pairs_val pairx(bootld2) err"));
        }
    }
    // A negative switch is no 32-bit value: refused, not read as 0xFFFFFFFF.
    ParaCapture lines;
    BaseIniPathConvPara conv(kBase);
    EXPECT_EQ(conv.ParsePathConvCfg(Conf("[config]\npath_convert_cfg_avail = -1\n")), 2);
    EXPECT_TRUE(lines.Contains("section[config] option[path_convert_cfg_avail] value -1 does not fit 32 bits"));
}

// DoConvPath puts its answer in pathconv_result_val and returns 0 on success.
TEST(PathConv, ValuesAgainstTheBaseFolderOrTheToolFolder) {
    const auto base = Conf(
        "[config]\npath_convert_cfg_avail = 1\n"
        "pathconv_to_file_basedir_pairs = bootloader:blpath;system:syspath;cp_system:cp_syspath\n"
        "pathconv_to_tool_basedir_pairs = system:syspath;bootld2:BLPATH\n"
        "[bootloader]\nblpath = ../img/bl.bin\nburnaddr = 0x1000\n"
        "[system]\nsyspath = sys.bin\n[cp_system]\ncp_syspath = /abs/cp.bin\n[bootld2]\nblpath = b2.bin\n"
        "[flexfile0]\nfilepath =\n");
    BaseIniPathConvPara conv(kBase);
    ASSERT_EQ(conv.ParsePathConvCfg(base), 0);
    const std::string tool = SetupArgs::GetPyExeScriptDir();
    // A key in no map ("burnaddr") comes back unchanged. So do an absolute name ("/abs/cp.bin")
    // and an empty value.
    const std::tuple<const char*, const char*, std::string> cases[] = {
        {"bootloader", "blpath", "/p/img/bl.bin"},
        {"bootloader", "burnaddr", "0x1000"},
        {"system", "syspath", tool + "/sys.bin"}, // in both maps: the tool folder wins
        {"cp_system", "cp_syspath", "/abs/cp.bin"},
        {"bootld2", "blpath", "b2.bin"}, // a pair written in capitals matches nothing
        {"flexfile0", "filepath", ""},
    };
    for (const auto& [section, key, want] : cases) {
        EXPECT_EQ(conv.DoConvPath(base, section, key), 0);
        EXPECT_EQ(conv.pathconv_result_val, want) << section;
    }

    // A relative base ini has no folder to resolve against. The preset "kept" shows that the
    // failing call leaves the previous result untouched.
    BaseIniPathConvPara relative("rel/uart.ini");
    ASSERT_EQ(relative.ParsePathConvCfg(base), 0);
    relative.pathconv_result_val = "kept";
    EXPECT_EQ(relative.DoConvPath(base, "bootloader", "blpath"), SharedDefs::ParameterError);
    EXPECT_EQ(relative.pathconv_result_val, "kept");
}

// Only keys of [config] are flagged: the switch key and any key starting with lower-case
// "pathconv". The same key in another section, or in capitals, gives 0.
TEST(PathConv, ConversionKeysAreNeverCopied) {
    const BaseIniPathConvPara conv(kBase);
    EXPECT_EQ(conv.ChkCfgKeyForPathConv("config", "path_convert_cfg_avail"), 1);
    EXPECT_EQ(conv.ChkCfgKeyForPathConv("config", "pathconv_to_tool_basedir_pairs"), 1);
    EXPECT_EQ(conv.ChkCfgKeyForPathConv("config", "pathconvx"), 1);
    EXPECT_EQ(conv.ChkCfgKeyForPathConv("system", "pathconv_to_file_basedir_pairs"), 0);
    EXPECT_EQ(conv.ChkCfgKeyForPathConv("config", "PATHCONV"), 0);
    EXPECT_EQ(conv.ChkCfgKeyForPathConv("config", "linenum"), 0);
}

} // namespace
