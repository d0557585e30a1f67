// Values that a 32-bit field cannot hold, and a detection that would make no
// attempt, fail the configuration load instead of being cut or let through.
#include "LoadTestSupport.h"
#include "SetupArgs/LoadPara.h"
#include "SetupArgs/PreLoadPara.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/ProductFile.h"

namespace {

using namespace cfgload_test;

class LoadValueRange : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::EnsureProductManagerFile();
        args.cfgfile = dir.Path("config.ini");
        ASSERT_EQ(SetupArgs::SetTopCfgFile(args.cfgfile), 0);
    }

    // The sections with the package mode off, and an empty [config] unless
    // they bring their own.
    int Load(const std::string& sections) {
        const bool ownConfig = sections.find("[config]") != std::string::npos;
        dir.Write("config.ini", "[package_info]\npkgflag = 0\n" + sections + (ownConfig ? "" : "[config]\n"));
        return SetupArgs::LoadParaToArgs(args);
    }

    CfgDir dir;
    ParaLines lines;
    SharedDefs::ParaArgs args = Args();
};

TEST_F(LoadValueRange, WideOrNegativeValuesFailTheLoadNamingSectionKeyAndValue) {
    const struct {
        const char* sections;
        const char* line;
    } cases[] = {
        {"[bootloader]\nburnaddr = 0x100800000\n", "section[bootloader] option[burnaddr] value 0x100800000"},
        {"[system]\nburnaddr = 10000000000000000\n", "section[system] option[burnaddr] value 10000000000000000"},
        {"[flexfile0]\nfilepath = f.bin\nburnaddr = 100000000\n", "section[flexfile0] option[burnaddr] value 100000000"},
        {"[storage_cfg]\nap_flash_size = -0x10\n", "section[storage_cfg] option[ap_flash_size] value -0x10"},
        {"[control]\nremap_dld_addr = 4294967296\n", "section[control] option[remap_dld_addr] value 4294967296"},
        {"[control]\ndetect = 1\ndetcnt = -1\n", "section[control] option[detcnt] value -1"},
        {"[control]\ndetect = 1\ndetcnt = 0\n", "section[control] option[detcnt] value 0"},
        {"[config]\nlinenum = -1\n", "section[config] option[linenum] value -1"},
    };
    dir.Write("f.bin", "F");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections);
        lines.Clear();
        EXPECT_EQ(Load(c.sections), SharedDefs::ParameterError);
        EXPECT_TRUE(lines.Contains(c.line));
    }
}

TEST_F(LoadValueRange, TheWidest32BitValuesStillLoad) {
    ASSERT_EQ(Load("[bootloader]\nburnaddr = 0xFFFFFFFF\n[control]\ndetect = 1\ndetcnt = 1\n"
                   "remap_dld_addr = 4294967295\n"),
              0);
    EXPECT_EQ(args.blburnaddr, 0xFFFFFFFF);
    EXPECT_EQ(args.remap_dld_addr, 0xFFFFFFFF);
    EXPECT_EQ(args.detcnt, 1);
    // Detection mode 2 makes one attempt whatever detcnt says.
    EXPECT_EQ(Load("[control]\ndetect = 2\ndetcnt = 0\n"), 0);
}

TEST_F(LoadValueRange, PreLoadRefusesAWideFlashValue) {
    dir.Write("config.ini", "[storage_cfg]\ncp_flash_base_addr = 0x188000000\n");
    SetupArgs::TPreLoadPara values;
    EXPECT_EQ(SetupArgs::PreLoadConstPara(args.cfgfile, values), SharedDefs::ParameterError);
    EXPECT_TRUE(lines.Contains("section[storage_cfg] option[cp_flash_base_addr] value 0x188000000"));
}

TEST_F(LoadValueRange, AFileThatDoesNotParseNamesTheLineAndCause) {
    dir.Write("config.ini", "[config]\nlinenum = 1\nno separator here\n");
    SetupArgs::TPreLoadPara values;
    EXPECT_EQ(SetupArgs::PreLoadConstPara(args.cfgfile, values), SharedDefs::FileCheckErr);
    EXPECT_EQ(SetupArgs::LoadParaToArgs(args), SharedDefs::FileCheckErr);
    EXPECT_TRUE(lines.Contains("please check it: " + args.cfgfile + ":3: line without '=' or ':'"));
}

} // namespace
