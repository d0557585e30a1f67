// A host loads a good configuration and the file is then edited to flash
// windows the tool cannot use: the preload and the reload refuse it alike,
// naming the keys, with the cause and what to write in the preload's last
// line; the published windows stay those of the good load, and the burn that
// follows sends nothing to the board. The good file burns again afterwards.
#include <gtest/gtest.h>

#include <string>

#include "BurnCore/DoMain.h"
#include "FreshToolState.h"
#include "setup/ToolState.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/StrFormat.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace {

using SharedDefs::CmdArgs;

constexpr std::int64_t kLine = 27; // the registry keeps its lines for the process

int Host(const std::string& cmd, CmdArgs c = {}) { return BurnCore::do_main(cmd, c); }

class HostLayoutRefusal : public ::testing::Test {
protected:
    void SetUp() override {
        BurnCore::Testing::FreshToolState();
        SharedDefs::ConstUpdateFromValues({});
        dir.Write("agentboot.bin", std::string(3000, 'a'));
        dir.Write("bootloader.bin", std::string(2000, 'b'));
        dir.Write("system.bin", std::string(2000, 's'));
    }
    void TearDown() override {
        BurnCore::ToolState::Instance().ResetForTests();
        SharedDefs::ConstUpdateFromValues({});
    }

    // The line's configuration with the sections of tail after it.
    std::string WriteLineConfig(const std::string& port, const std::string& tail) {
        return dir.Write("config.ini", "[config]\nlinenum = " + std::to_string(kLine + 1) + "\nline_" +
                                           std::to_string(kLine) + "_com = " + port +
                                           "\n[agentboot]\nagpath = agentboot.bin\n"
                                           "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n"
                                           "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                           "[control]\ndetect = 0\nexternreset = dummy\nmsg_waittime = 10\n" +
                                           tail);
    }
    std::string WriteConfig(const std::string& port, const std::string& storage) {
        return WriteLineConfig(port, "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\n" + storage);
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture cap;
};

TEST_F(HostLayoutRefusal, AnEditedLayoutIsRefusedOnEveryPathAndNothingReachesTheBoard) {
    TestSupport::SimBoardProcess untouched;
    const std::string good = "ap_flash_size = 0x800000\ncp_flash_base_addr = 0x9000000\n";
    CmdArgs set;
    set.cfgfile = WriteConfig(untouched.Port(), good);
    ASSERT_EQ(Host("setcfgfile", set), 0);
    ASSERT_EQ(Host("loadpara"), 0) << cap.Text();
    const SharedDefs::FlashLayoutValues loaded{0x800000, 0x100000, 0x9000000};
    ASSERT_EQ(SharedDefs::CurrentFlashLayout(), loaded);

    const struct {
        const char* name;
        std::string storage;
        std::string says; // in the refusal, after "invalid config, section[storage_cfg]"
        std::string hint;
    } rows[] = {
        {"CP window inside the AP window", "cp_flash_base_addr = 0x800000\ncp_flash_size = 0x100000\n",
         ": the CP flash window 0x800000-0x900000 (option[cp_flash_base_addr] 0x800000, option[cp_flash_size] "
         "0x100000) overlaps the AP flash window 0x800000-0xc00000 (option[ap_flash_size] 0x400000)",
         "give [storage_cfg] cp_flash_base_addr 0xc00000 or above or 0x700000 or below"},
        {"CP window past 4 GiB", "cp_flash_base_addr = 0xFFF00000\ncp_flash_size = 0x200000\n",
         ": the CP flash window 0xfff00000-0x100100000 (option[cp_flash_base_addr] 0xfff00000, "
         "option[cp_flash_size] 0x200000) ends past 4 GiB",
         "give [storage_cfg] cp_flash_base_addr 0xffe00000 or below, or make [storage_cfg] cp_flash_size smaller"},
        {"AP window past 4 GiB", "ap_flash_size = 0xFFF00000\ncp_flash_base_addr = 0x700000\n",
         " option[ap_flash_size] value 0xfff00000: the AP flash window 0x800000-0x100700000 ends past 4 GiB",
         "give [storage_cfg] ap_flash_size 0xff800000 or less"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteConfig(untouched.Port(), row.storage);
        const std::string refusal = "invalid config, section[storage_cfg]" + row.says;
        cap.clear();
        CmdArgs pre;
        EXPECT_EQ(Host("preldpara", pre), SharedDefs::ParameterError);
        EXPECT_TRUE(cap.Contains(SharedDefs::StrFormat("PreLoad para fail %x (", SharedDefs::ParameterError) +
                                 refusal))
            << cap.Text();
        EXPECT_TRUE(cap.Contains(row.hint)) << cap.Text();
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), loaded);

        cap.clear();
        EXPECT_EQ(Host("loadpara"), SharedDefs::ParameterError);
        EXPECT_TRUE(cap.Contains(refusal)) << cap.Text();
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), loaded);

        CmdArgs burn;
        burn.lineid = kLine;
        EXPECT_NE(Host("burn", burn), 0);
        EXPECT_FALSE(cap.Contains("Burn OK!")) << cap.Text();
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), loaded);
    }
    untouched.Stop(); // its record is whole once it has ended
    EXPECT_TRUE(untouched.Events("port-open").empty()) << "a refused layout reached the board";

    // The good layout again: loaded, burned.
    TestSupport::SimBoardProcess board;
    WriteConfig(board.Port(), good);
    ASSERT_EQ(Host("preldpara"), 0) << cap.Text();
    ASSERT_EQ(Host("loadpara"), 0) << cap.Text();
    CmdArgs burn;
    burn.lineid = kLine;
    EXPECT_EQ(Host("burn", burn), 0) << cap.Text();
    EXPECT_TRUE(cap.Contains("Burn OK!"));
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

// An AP-only layout (no CP flash in the storage list, no CP keys) whose AP
// window covers the default CP base: the load gives the board no CP window,
// and the preload, the load's own check, takes the file as the load does and
// publishes the same windows.
TEST_F(HostLayoutRefusal, AnApOnlyLayoutIsPreloadedAsItIsLoaded) {
    CmdArgs set;
    set.cfgfile = WriteLineConfig("/dev/null", "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_size = 0x9000000\n");
    ASSERT_EQ(Host("setcfgfile", set), 0);
    const SharedDefs::FlashLayoutValues apOnly{0x9000000, 0, SharedDefs::CPFlashBaseAddrDefault};
    CmdArgs pre;
    EXPECT_EQ(Host("preldpara", pre), 0) << cap.Text();
    EXPECT_TRUE(cap.Contains("PreLoad para sync success")) << cap.Text();
    EXPECT_EQ(SharedDefs::CurrentFlashLayout(), apOnly);
    SharedDefs::ConstUpdateFromValues({});
    EXPECT_EQ(Host("loadpara"), 0) << cap.Text();
    EXPECT_EQ(SharedDefs::CurrentFlashLayout(), apOnly);
}

// A file that takes its layout from the selected product, whose windows the
// load refuses: the preload refuses it with the load's refusal and remedy,
// and neither publishes the file's own [storage_cfg] windows, which no load
// of it would use.
TEST_F(HostLayoutRefusal, AProductLayoutTheLoadRefusesIsRefusedByThePreload) {
    dir.Write("u.ini", "[config]\n");
    const std::string own = "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_base_addr = 0x9000000\n";
    const struct {
        const char* name;
        const char* cp; // the product's CP storage: base and size
        std::string says;
        std::string hint;
    } rows[] = {
        {"CP window inside the AP window", R"("BASE_LNA": "0x900000", "BASE_SIZE": "0x100000")",
         "invalid config, product P: the CP flash window 0x900000-0xa00000 (storage cp_flash base 0x900000, "
         "storage cp_flash size 0x100000) overlaps the AP flash window 0x800000-0xc00000 (storage ap_flash size "
         "0x400000)",
         "give product P's storage cp_flash base 0xc00000 or above or 0x700000 or below"},
        {"CP window past 4 GiB", R"("BASE_LNA": "0xFFF00000", "BASE_SIZE": "0x200000")",
         "invalid config, product P: the CP flash window 0xfff00000-0x100100000 (storage cp_flash base 0xfff00000, "
         "storage cp_flash size 0x200000) ends past 4 GiB, the end of the 32-bit address space",
         "give product P's storage cp_flash base 0xffe00000 or below, or make product P's storage cp_flash size "
         "smaller"},
    };
    const SharedDefs::FlashLayoutValues before{0x800000, 0x100000, 0xc00000};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string products = dir.Write(
            "products.json", std::string(R"({"product_sets": [{"prod_name": "P", "specific_info": {},
            "file_basedir_keys": "base_uart_config_file;base_usb_config_file",
            "base_uart_config_file": "u.ini", "base_usb_config_file": "u.ini", "storage_info": [
            {"NAME": "AP", "BASE_LNA": "0x800000", "BASE_SIZE": "0x400000"}, {"NAME": "CP", )") +
                                 row.cp + "}]}]}");
        CmdArgs set;
        set.cfgfile = WriteLineConfig("/dev/null", "[package_info]\nselect_product_support = 1\n"
                                                   "pkg_bins_regen_targetdir = regen\n"
                                                   "old_package_defined_product = OLD\nselected_product = P\n"
                                                   "selected_base_inicfg_type = uart\n"
                                                   "selected_mvr_prmgrcfg_rec = " +
                                                       products + "@hash:@SelPrd:P\n" + own);
        ASSERT_EQ(Host("setcfgfile", set), 0);
        SharedDefs::ConstUpdateFromValues(before);
        cap.clear();
        CmdArgs pre;
        EXPECT_EQ(Host("preldpara", pre), SharedDefs::ParameterError);
        EXPECT_TRUE(cap.Contains(SharedDefs::StrFormat("PreLoad para fail %x (", SharedDefs::ParameterError) +
                                 row.says + "); " + row.hint))
            << cap.Text();
        EXPECT_FALSE(cap.Contains("PreLoad para sync success"));
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), before);

        cap.clear();
        EXPECT_EQ(Host("loadpara"), SharedDefs::ParameterError);
        EXPECT_TRUE(cap.Contains(row.says)) << cap.Text();
        EXPECT_EQ(SharedDefs::CurrentFlashLayout(), before);
    }
}

} // namespace
