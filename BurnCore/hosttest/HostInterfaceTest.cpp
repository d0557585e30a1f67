// A host program's view of the main component: built against the public
// include folders alone, it calls every free function the host interface
// offers besides the command entries, in the order a host would.
#include "PublicHeadersOnly.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BurnCore/DoMain.h"
#include "BurnCore/ImageLookups.h"
#include "BurnCore/LineStatus.h"
#include "BurnCore/PortFilter.h"
#include "BurnCore/ToolSetup.h"
#include "Image/ImageInfo.h"
#include "Journal/Paths.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/LdCallPara.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/UsbHwid.h"

namespace fs = std::filesystem;

namespace {

// A port string that IsEmbedCom classifies as embedded and IsExternCom does not classify as
// external.
const std::string RomPort = "USB VID:PID=6E2F:0001 SER=R1";
// A port string classified as external. Its VID:PID is the one config.ini lists as
// filter_explicitcom0 and the one the host's own filter adds below, and its SER=A1 matches the
// explicit list in PortClassesAndFilters.
const std::string Adapter = "USB VID:PID=1A86:7523 SER=A1";

// The host's tool folder: the configuration, the product manager file and two
// image bodies.
class HostInterface : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs once for the suite. The process id in the folder name keeps separate test processes
        // out of each other's folders.
        dir = fs::temp_directory_path() / ("hostapi." + std::to_string(::getpid()));
        fs::create_directories(dir);
        Write("PRMgrCfg.json", "{\"product_sets\": []}");
        Write("bootloader.bin", std::string(4096, 'b'));
        Write("system.bin", std::string(8192, 's'));
        // One line on /dev/null, the embedded-USB and explicit-port filters on, agent boot
        // skipped, two images with addresses, and reset,poweroff as termination modes: the tests
        // read each of these settings back.
        Write("config.ini", "[config]\nlinenum = 1\nline_0_com = /dev/null\n"
                            "filter_embedusb = 1\nfilter_explicitcom0 = VID:PID=1A86:7523\n"
                            "[agentboot]\nagloadskip = 1\n"
                            "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n"
                            "[system]\nsyspath = system.bin\nburnaddr = 0x820000\n"
                            "[control]\nauto_disconnect = reset,poweroff\n"
                            "[storage_cfg]\nopt_storage_list = ap_flash\n");
        // Set last, once the files exist, so that do_init and Loaded read this folder's config.ini
        // and image bodies.
        Journal::SetToolDir(dir.string());
    }
    static void TearDownTestSuite() {
        // Cleared before the folder goes, so later tests in the process no longer resolve paths
        // into a removed folder.
        Journal::SetToolDir(std::nullopt);
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of teardown.
        fs::remove_all(dir, ec);
    }
    static void Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // A record loaded the way a host loads one for itself.
    static SharedDefs::ParaArgs Loaded() {
        SharedDefs::ParaArgs args;
        args.cfgfile = (dir / "config.ini").string();
        args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
        args.tLdCallPara->SetInterEmptyAssPara();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_EQ(BurnCore::do_LoadParaToArg(args), 0);
        return args;
    }

    static inline fs::path dir;
};

TEST_F(HostInterface, SetUpAndImageLookups) {
    // The unknown argument is refused with ParameterError, and the plain do_init after it must
    // still succeed.
    EXPECT_EQ(BurnCore::do_init({"--unknown"}), SharedDefs::ParameterError);
    ASSERT_EQ(BurnCore::do_init(), 0);

    const auto sys = BurnCore::GetImgInfoByType("system");
    ASSERT_TRUE(sys);
    EXPECT_EQ(sys->GetBodyPath(), (dir / "system.bin").string());
    // Pointer equality: the index, the global type lookup and the reverse lookup all reach the
    // same record object.
    EXPECT_EQ(BurnCore::GetImgInfoByIdx(BurnCore::imgidx_sys), sys);
    EXPECT_EQ(BurnCore::GetGLImgInfoByType("system"), sys);
    EXPECT_EQ(BurnCore::GetIdxByImgInfo(*sys), BurnCore::imgidx_sys);
    EXPECT_FALSE(BurnCore::GetImgInfoByType("System")) << "types match exactly";
    // No flex or package flex images configured.
    EXPECT_FALSE(BurnCore::GetFlexImgInfoByIdx(0));
    EXPECT_FALSE(BurnCore::GetFlexImgInfoByType("system"));
    EXPECT_FALSE(BurnCore::GetFlexIdxByImgInfo(*sys));
    EXPECT_FALSE(BurnCore::GetPkgflxImgInfoByIdx(0));
    EXPECT_FALSE(BurnCore::GetPkgflxImgInfoByType("system"));

    // A record of the host's own goes after the fixed slots.
    auto extra = std::make_shared<Image::ImageInfo>();
    extra->InitInfo(SharedDefs::ParaArgs{}, "hostextra");
    BurnCore::AddImgInfo(extra);
    // AddImgInfo appends the record, so it lands at the first index after imgidx_bl_2.
    EXPECT_EQ(BurnCore::GetImgInfoByIdx(BurnCore::imgidx_bl_2 + 1), extra);
    EXPECT_EQ(BurnCore::GetGLImgInfoByType("hostextra"), extra);

    // Download sizes: header plus body per image, the same header for both.
    SharedDefs::DldInfoClass dld;
    const auto args = Loaded();
    EXPECT_EQ(BurnCore::GetGlobalImgDldInfo(args, dld), 0);
    // Each size is header plus body, so the equal headers cancel: 8192 - 4096 leaves only the body
    // difference of 4096.
    EXPECT_EQ(dld.dld_size_dict.at("system") - dld.dld_size_dict.at("bootloader"), 8192 - 4096);
}

TEST_F(HostInterface, LoadedRecordFilterAndTerminationModes) {
    const auto args = Loaded();
    // These two flags follow from filter_embedusb = 1 and the filter_explicitcom0 entry in
    // config.ini.
    EXPECT_EQ(BurnCore::GetComFilterFlags(args), SharedDefs::FilterTypeEmbedUsb | SharedDefs::FilterTypeExplicitCom);
    const auto listed = BurnCore::GetComFilterExpltList(args);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, std::vector<std::string>{"VID:PID=1A86:7523"});

    // None is supported even though the configuration does not list it. Reset and poweroff come
    // from auto_disconnect, and RstDldBoot, which is not listed, is refused.
    EXPECT_EQ(BurnCore::ChkTermMdSupFrCmdArg(args, SharedDefs::AutoTermMdNone), 1);
    EXPECT_EQ(BurnCore::ChkTermMdSupFrCmdArg(args, SharedDefs::AutoTermMdReset), 1);
    EXPECT_EQ(BurnCore::ChkTermMdSupFrCmdArg(args, SharedDefs::AutoTermMdPwrOff), 1);
    EXPECT_EQ(BurnCore::ChkTermMdSupFrCmdArg(args, SharedDefs::AutoTermMdRstDldBoot), 0);

    // The configured port is no serial port of this machine.
    EXPECT_EQ(BurnCore::FindCom(args), 0);
}

TEST_F(HostInterface, PortClassesAndFilters) {
    EXPECT_EQ(BurnCore::IsEmbedCom(RomPort), 1);
    EXPECT_EQ(BurnCore::IsExternCom(RomPort), 0);
    EXPECT_EQ(BurnCore::IsExternCom(Adapter), 1);
    const BurnCore::ExplicitComList listed{"SER=A1"};
    EXPECT_EQ(BurnCore::IsExplicitCom(Adapter, listed), 1);
    EXPECT_EQ(BurnCore::IsExplicitCom(RomPort, listed), 0);
    // Under the embedded-USB flag, the ROM port is filtered and the adapter is not.
    EXPECT_EQ(BurnCore::CheckComFiltered(RomPort, SharedDefs::FilterTypeEmbedUsb, listed), 1);
    EXPECT_EQ(BurnCore::CheckComFiltered(Adapter, SharedDefs::FilterTypeEmbedUsb, listed), 0);
    // The adapter's USB id is in the given embedded list, so it is filtered.
    EXPECT_EQ(BurnCore::CheckEmbHwidListFiltered(Adapter, {SharedDefs::USBHwidClass("1A86", "7523")}), 1);

    // The host's own filter settings: its USB ids decide what a ROM port is.
    BurnCore::ComFilterInfoClass filter;
    // A fresh filter has no flags set.
    EXPECT_EQ(filter.GetComFilterFlags(), 0);
    filter.filter_embedusb = 1;
    filter.GetEmbUsbHwidList().emplace_back("1A86", "7523");
    const int flags = filter.GetComFilterFlags();
    // With the host's list, the adapter's id is what counts as embedded: the adapter is filtered
    // and the ROM port is no longer filtered.
    EXPECT_EQ(BurnCore::ChkComCustFiltered(Adapter, flags, filter), 1);
    EXPECT_EQ(BurnCore::ChkComCustFiltered(RomPort, flags, filter), 0);
    // reset empties the host's USB id list as well.
    filter.reset();
    EXPECT_TRUE(filter.GetEmbUsbHwidList().empty());
}

TEST_F(HostInterface, TheRegistryIsOneObjectThatTellsWhichLinesRun) {
    auto& registry = BurnCore::GetProductLine();
    // The same reference comes back on every call.
    EXPECT_EQ(&BurnCore::GetProductLine(), &registry);
    // With no line started, the status is 0 and no line is busy.
    EXPECT_EQ(registry.GetPLStat(), 0);
    EXPECT_TRUE(registry.GetBusyLineSet().empty());
}

} // namespace
