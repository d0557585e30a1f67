// Configured numbers that their field cannot hold, through the command line.
// One wider than 32 bits, a switch included, refuses the load with a line
// naming section, key and value:
// the board's port is never opened and every file is left as it was. Where
// the load clamps a key or gives a switch its fallback, the clamp stays and
// says what it did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CmdLineProgram.h"
#include "PortOpens.h"
#include "TestSupport/FolderSnapshot.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

using BurnCore::Testing::CmdLineProgram;
using BurnCore::Testing::PortOpens;

class NumbersOutsideTheirFieldCli : public CmdLineProgram {
protected:
    // One line on the board with the system image in the AP flash, and the
    // keys given added to their section ("[control]\nprmptime = 5\n").
    void Configure(const std::string& keys) {
        std::string text = "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                           "\n[bootloader]\nblloadskip = 1\n"
                           "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                           "[storage_cfg]\nopt_storage_list = ap_flash\n"
                           "[control]\nexternreset = dummy\n"
                           "[security]\n";
        const std::string section = keys.substr(0, keys.find('\n') + 1);
        const std::size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos) << section;
        text.insert(at + section.size(), keys.substr(section.size()));
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("config.ini", text);
    }
    // Replaces the storage list line with these lines.
    void Storage(const std::string& lines) {
        std::string text = tool.Read("config.ini");
        const std::string list = "opt_storage_list = ap_flash\n";
        text.replace(text.find(list), list.size(), lines);
        tool.Write("config.ini", text);
    }
    static bool Says(const TestSupport::ShellRun& r, const std::string& text) {
        return r.output.find(text) != std::string::npos;
    }
    // The command fails saying this, with every file as it was and the
    // board's port never opened.
    void RefusedUnsent(const std::string& command, const std::string& says, PortOpens& opens) {
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run(command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r, says)) << says << "\n" << r.output;
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{});
        EXPECT_EQ(opens.Count(), 0) << "the board's port was opened";
    }

    TestSupport::SimBoardProcess board;
};

std::string Wide(const char* section, const char* key, const char* value) {
    return std::string("invalid config, section[") + section + "] option[" + key + "] value " + value +
           " does not fit 32 bits";
}

TEST_F(NumbersOutsideTheirFieldCli, ANumberItsFieldCannotHoldRefusesTheLoad) {
    const struct {
        const char* name;
        const char* keys;
        std::string says;
    } cases[] = {
        // Cut to 32 bits the switch would read 1, compared whole it reads 0:
        // either way not what was written.
        {"hashtype 2^32+1", "[security]\nhashtype = 4294967297\n", Wide("security", "hashtype", "4294967297")},
        {"generate_package -2^32", "[security]\ngenerate_package = -4294967296\n",
         Wide("security", "generate_package", "-4294967296")},
        {"sysloadskip 2^32+1", "[system]\nsysloadskip = 4294967297\n", Wide("system", "sysloadskip", "4294967297")},
        {"filter_embedusb 2^32", "[config]\nfilter_embedusb = 4294967296\n",
         Wide("config", "filter_embedusb", "4294967296")},
        {"board_ctl_para_en 2^64+1", "[control]\npr_runtime_ctrl_en = 1\nboard_ctl_para_en = 18446744073709551617\n",
         Wide("control", "board_ctl_para_en", "18446744073709551617")},
        // No upper clamp: -1 is the 32-bit image the load takes, this is not.
        {"prmptime 2^32+5", "[control]\nprmptime = 4294967301\n", Wide("control", "prmptime", "4294967301")},
        {"detcnt 2^32", "[control]\ndetcnt = 4294967296\n", Wide("control", "detcnt", "4294967296")},
    };
    PortOpens opens(board.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.keys);
        RefusedUnsent("burn", c.says, opens);
    }
    board.Stop();
    EXPECT_TRUE(board.Events("port-open").empty());
}

std::string Unsendable(const char* section, const char* key, const char* value, const char* field,
                       const char* range) {
    return std::string("invalid config, section[") + section + "] option[" + key + "] value " + value +
           " does not fit the field it is sent in (" + field + "): " + range;
}

// The flash sizes of an agent header the tool makes (no agent head file):
// checked before the connect of a command that makes one.
std::string AgentHead(const char* key, const char* value, const char* field, const char* range) {
    return std::string("image check: section[storage_cfg] option[") + key + "] value " + value +
           " does not fit the field the agent's header carries it in (" + field + "): a whole number of MB, " +
           range;
}

// A value that fits 32 bits but not the field that carries it to the board
// (the header's control word, the port's speed, the run-time configuration
// record) is refused by the load, and one the agent's header would carry by
// the command's check: before the port is opened, never cut, wrapped, or
// left to fail once the board was reset or the agent sent.
TEST_F(NumbersOutsideTheirFieldCli, AValueTheBoardCannotBeToldIsRefusedBeforeTheBoard) {
    const char* const runtime = "[control]\npr_runtime_ctrl_en = 1\nchip_ctl_para_en = 1\n";
    const char* const boardElement = "[control]\npr_runtime_ctrl_en = 1\nboard_ctl_para_en = 1\n";
    const struct {
        const char* name;
        std::string keys;
        const char* storage; // replaces the storage list when given
        std::string says;
        const char* command = "burn";
    } cases[] = {
        {"dld_upg_connwait_100ms_cnt 256", "[control]\ndld_upg_ctrl_valid = 1\ndld_upg_connwait_100ms_cnt = 256\n",
         nullptr, Unsendable("control", "dld_upg_connwait_100ms_cnt", "256", "ConnWait100MsCnt", "0 to 255")},
        {"dld_upg_ctrlwait_100ms_cnt 256", "[control]\ndld_upg_ctrlwait_100ms_cnt = 256\n", nullptr,
         Unsendable("control", "dld_upg_ctrlwait_100ms_cnt", "256", "HostCtrlWait100MsCnt", "0 to 255")},
        {"baud 0", "[config]\nbaud = 0\n", nullptr,
         Unsendable("config", "baud", "0", "baud rate", "1 to 2147483647")},
        {"baud 2^31", "[config]\nbaud = 2147483648\n", nullptr,
         Unsendable("config", "baud", "2147483648", "baud rate", "1 to 2147483647")},
        {"baud 2^32-1", "[config]\nbaud = 4294967295\n", nullptr,
         Unsendable("config", "baud", "4294967295", "baud rate", "1 to 2147483647")},
        // Sent modulo 128 MB it would be announced to the board as 0.
        {"CP flash 128 MB", runtime, "opt_storage_list = ap_flash cp_flash\ncp_flash_size = 0x8000000\n",
         Unsendable("storage_cfg", "cp_flash_size", "128 MB", "CpFlhSz", "0 to 127 MB")},
        {"AP flash 256 MB", runtime, "opt_storage_list = ap_flash\nap_flash_size = 0x10000000\n",
         Unsendable("storage_cfg", "ap_flash_size", "256 MB", "ApFlhSz", "0 to 255 MB")},
        {"GPIO 256", std::string(boardElement) + "ext_flash_pwrctl_need = 1\next_flash_pwrctl_gpio = 256\n", nullptr,
         Unsendable("control", "ext_flash_pwrctl_gpio", "256", "ExtFlhPwrCtlGpio", "0 to 255")},
        // One bit carries it: 2 would be sent as 0.
        {"frequency sequence 2", std::string(boardElement) + "ext_flash_freq_seq = 2\n", nullptr,
         Unsendable("control", "ext_flash_freq_seq", "2", "ExtFlhFreqSeq", "0 to 1")},
        // The run-time record is off: only the agent's header carries the
        // sizes, made at the agent download after the reset.
        {"agent header AP flash 256 MB", "[control]\n", "opt_storage_list = ap_flash\nap_flash_size = 0x10000000\n",
         AgentHead("ap_flash_size", "0x10000000 (256 MB)", "APFlashSizeMB", "1 to 255")},
        {"agent header CP flash 16 MB", "[control]\n",
         "opt_storage_list = ap_flash cp_flash\ncp_flash_size = 0x1000000\n",
         AgentHead("cp_flash_size", "0x1000000 (16 MB)", "CPFlashSizeMB", "0 to 15")},
        {"agent header AP flash 4.5 MB", "[control]\n", "opt_storage_list = ap_flash\nap_flash_size = 0x480000\n",
         AgentHead("ap_flash_size", "0x480000", "APFlashSizeMB", "1 to 255")},
        {"agent header AP flash 256 MB, agent only", "[control]\n",
         "opt_storage_list = ap_flash\nap_flash_size = 0x10000000\n",
         AgentHead("ap_flash_size", "0x10000000 (256 MB)", "APFlashSizeMB", "1 to 255"), "burnag"},
        {"agent header CP flash 1.5 MB, loader operation", "[control]\n",
         "opt_storage_list = ap_flash cp_flash\ncp_flash_size = 0x180000\n",
         AgentHead("cp_flash_size", "0x180000", "CPFlashSizeMB", "0 to 15"), "efuseread"},
        // The secure configuration makes an agent header of its own, also
        // when the connect goes straight to the loader.
        {"agent header AP flash 256 MB, secure, connect skipped", "[control]\nbl1_sec_dld_support = 1\n",
         "opt_storage_list = ap_flash\nap_flash_size = 0x10000000\n",
         AgentHead("ap_flash_size", "0x10000000 (256 MB)", "APFlashSizeMB", "1 to 255"), "burn --skipconnect 1"},
    };
    PortOpens opens(board.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.keys);
        if (c.storage) Storage(c.storage);
        RefusedUnsent(c.command, c.says, opens);
    }
    board.Stop();
    EXPECT_TRUE(board.Events("port-open").empty());
    EXPECT_TRUE(board.Events("power-cycle").empty());
}

// Sizes that only an agent header made by the tool cannot carry are not
// refused by the load: a command that makes no such header takes them.
TEST_F(NumbersOutsideTheirFieldCli, ASizeOnlyTheAgentHeaderCannotCarryLoads) {
    Configure("[control]\n");
    // The CP window past the 256 MB AP window.
    Storage("opt_storage_list = ap_flash cp_flash\nap_flash_size = 0x10000000\ncp_flash_size = 0x1080000\n"
            "cp_flash_base_addr = 0x10800000\n");
    const auto r = Run("genimghd system");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(Says(r, "does not fit")) << r.output;
}

// The clamps and fallbacks the load gives keep their values and say so; the
// offline header generation carries on.
TEST_F(NumbersOutsideTheirFieldCli, AClampOrFallbackStaysAndIsSaid) {
    const struct {
        const char* name;
        const char* keys;
        std::vector<std::string> says;
    } cases[] = {
        {"agbaud 2^64+1", "[config]\nagbaud = 18446744073709551617\n",
         {"config section[config] option[agbaud] value \"18446744073709551617\" does not fit 32 bits; read as "
          "4294967295, which the key's range then limits",
          "agbaud too big 4294967295, set to 3200000"}},
        {"agbaud 9600", "[config]\nagbaud = 9600\n", {"agbaud too small 9600, set to 115200"}},
        {"max_preamble_cnt 2^32+9", "[control]\nmax_preamble_cnt = 4294967305\n",
         {"option[max_preamble_cnt] value \"4294967305\" does not fit 32 bits; read as 4294967295, which the key's "
          "range then limits",
          "max_preamble_cnt too large 4294967295, set to 16"}},
        {"msg_waittime -2^40", "[control]\nmsg_waittime = -1099511627776\n",
         {"msg_waittime too large 4294967295, set to 5"}},
        {"prmptime 5", "[control]\nprmptime = 5\n", {"prmptime too small 5, set to 10"}},
        {"hashtype 2", "[security]\nhashtype = 2\n",
         {"config section[security] option[hashtype] value \"2\" is not 0 or 1; 0 used instead"}},
        {"generate_package -1", "[security]\ngenerate_package = -1\n",
         {"config section[security] option[generate_package] value \"-1\" is not 0 or 1; 0 used instead"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.keys);
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 0) << r.output;
        for (const auto& text : c.says) EXPECT_TRUE(Says(r, text)) << text << "\n" << r.output;
    }
}

} // namespace
