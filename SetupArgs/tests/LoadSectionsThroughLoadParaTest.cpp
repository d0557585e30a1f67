// The section loaders as the configuration load runs them: a whole file
// loaded through LoadParaToArgs reaches the parameter record.
#include "LoadTestSupport.h"
#include "SetupArgs/LoadPara.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/ProductFile.h"

namespace {

using namespace cfgload_test;

// Loads one file through LoadParaToArgs twice: first with the forced flexfile1 missing, which
// fails with FileNotExistErr, then again after the file is written, which succeeds.
TEST(SectionLoadersInLoadPara, FileSectionsReachTheParameterRecord) {
    TestSupport::EnsureProductManagerFile();

    CfgDir dir;
    dir.Write("flex.bin", "FLEX");
    dir.Write("pflex.bin", "PFLEX");
    const std::string cfg = dir.Write("config.ini",
                                      "[config]\n"
                                      "[package_info]\npkgflag = 0\n"
                                      "[storage_cfg]\nopt_storage_list = cp_flash\n"
                                      "ext_stor_info = NAME:EF,BASE_LNA:0x20000000,BASE_SIZE:0x1000\n"
                                      "[flexfile0]\nfilepath = flex.bin\nburnaddr = 0x900000\n"
                                      "[flexfile1]\nfilepath = gone.bin\nburnaddr = 0x910000\n"
                                      "file_optional_or_forced = 1\n"
                                      "[pkgflx2]\nfilepath = pflex.bin\nburnaddr = 0x20000\n");
    SharedDefs::ParaArgs a = Args();
    a.cfgfile = cfg;
    // The top config file is set before loading, and the test requires this step to succeed before
    // LoadParaToArgs runs.
    ASSERT_EQ(SetupArgs::SetTopCfgFile(cfg), 0);
    EXPECT_EQ(SetupArgs::LoadParaToArgs(a), SharedDefs::FileNotExistErr) << "forced flexfile1 is missing";

    dir.Write("gone.bin", "BACK");
    ASSERT_EQ(SetupArgs::LoadParaToArgs(a), 0);
    ASSERT_TRUE(a.flexlist);
    // flexfile sections fill flexlist, while the pkgflx section goes to pkg_flx_list; the optional
    // filepath is resolved against the config folder.
    ASSERT_EQ(a.flexlist->size(), 2u);
    EXPECT_EQ(a.flexlist->front()->filepath, std::optional<std::string>(dir.Path("flex.bin")));
    ASSERT_TRUE(a.pkgflx_list);
    ASSERT_EQ(a.pkgflx_list->size(), 1u);
    EXPECT_EQ(a.pkgflx_list->front()->flexname, "pkgflx2");
    EXPECT_EQ(a.opt_storage_list, std::optional<std::string>("cp_flash"));
    // Naming cp_flash without a cp_flash_size gives a size of 0x100000 and the single image
    // cp_system.
    EXPECT_EQ(a.cp_flash_size, 0x100000);
    EXPECT_EQ(a.cp_flash_spec_images, std::vector<std::string>{"cp_system"});
    ASSERT_TRUE(a.pkg_extract_para_list);
    EXPECT_EQ(a.pkg_extract_para_list->size(), 7u);
    EXPECT_TRUE(a.tMVRPRFrm) << "the default package frame is installed";
    // The records kept by the last load expose the parsed ext_stor_info item, named EF.
    const auto rec = SetupArgs::AdoptedCfgRecords();
    ASSERT_EQ(rec->storage_cfg.ext_stor_dict.size(), 1u);
    EXPECT_EQ(rec->storage_cfg.ext_stor_dict.front().first, "EF");
}

} // namespace
