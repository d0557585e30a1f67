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
    static bool Says(const TestSupport::ShellRun& r, const std::string& text) {
        return r.output.find(text) != std::string::npos;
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
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run("burn");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r, c.says)) << c.says << "\n" << r.output;
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{});
        EXPECT_EQ(opens.Count(), 0) << "the board's port was opened";
    }
    board.Stop();
    EXPECT_TRUE(board.Events("port-open").empty());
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
         {"config section[config] option[agbaud] value \"18446744073709551617\" does not fit 32 bits; 4294967295 "
          "used instead",
          "agbaud too big 4294967295, set to 3200000"}},
        {"agbaud 9600", "[config]\nagbaud = 9600\n", {"agbaud too small 9600, set to 115200"}},
        {"max_preamble_cnt 2^32+9", "[control]\nmax_preamble_cnt = 4294967305\n",
         {"option[max_preamble_cnt] value \"4294967305\" does not fit 32 bits; 4294967295 used instead",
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
