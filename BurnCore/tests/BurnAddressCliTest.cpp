// Burn addresses through the command line and the simulated board. The board
// burns an image into the flash whose window holds its address and keeps one
// outside every window in its RAM, where a reset loses it: such a burn, a
// missing burnaddr (read as 0) included, is refused before the connect with
// a line naming section and key, the board's port never opened and every
// file left as it was. A flex section at address 0 stays what it was, an
// entry that is not valid; an image in the other flash's window is burned
// there, with a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CmdLineProgram.h"
#include "PortOpens.h"
#include "TestSupport/FolderSnapshot.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

using BurnCore::Testing::CmdLineProgram;
using BurnCore::Testing::PortOpens;

class BurnAddressCli : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("flex.bin", std::string(2000, 'f'));
    }
    // One line on the board, the bootloader left out unless the sections
    // give it, then the sections given.
    void Configure(const std::string& sections) {
        const bool bootloader = sections.find("[bootloader]") != std::string::npos;
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() + "\n" +
                                     (bootloader ? "" : "[bootloader]\nblloadskip = 1\n") + sections);
    }
    static bool Says(const TestSupport::ShellRun& r, const std::string& text) {
        return r.output.find(text) != std::string::npos;
    }

    TestSupport::SimBoardProcess board;
};

// What the refusal names: "<type> image: burn address <addr> (section[<type>]
// option[burnaddr]...) lies outside every flash window".
std::string Outside(const std::string& type, const char* addr) {
    return "image check: " + type + " image: burn address " + addr + " (section[" + type + "] option[burnaddr]";
}

TEST_F(BurnAddressCli, AnAddressOutsideEveryFlashWindowIsRefusedBeforeTheConnect) {
    const std::string ap = "[storage_cfg]\nopt_storage_list = ap_flash\n[control]\nexternreset = dummy\n";
    const std::string apcp = "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\n[control]\nexternreset = dummy\n";
    const std::string system = "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n";
    const struct {
        const char* name;
        std::string sections;
        const char* command;
        std::string says;
    } cases[] = {
        {"system without burnaddr", "[system]\nsyspath = system.bin\n" + ap, "burn",
         Outside("system", "0x0") + ", 0 when not given) lies outside every flash window (AP flash window "
                                    "0x800000-0xc00000): the image would not be burned into flash"},
        {"system at 0x100", "[system]\nsyspath = system.bin\nburnaddr = 0x100\n" + ap, "burn",
         Outside("system", "0x100") + ") lies outside every flash window"},
        {"system at 0x100, burned alone", "[system]\nsyspath = system.bin\nburnaddr = 0x100\n" + ap,
         "burnone system", Outside("system", "0x100") + ")"},
        {"system just past the AP flash", "[system]\nsyspath = system.bin\nburnaddr = 0xc00000\n" + ap, "burn",
         Outside("system", "0xc00000") + ")"},
        {"bootloader at 0x4000",
         "[bootloader]\nblpath = flex.bin\nburnaddr = 0x4000\nblloadskip = 0\n" + system + ap, "burn",
         Outside("bootloader", "0x4000") + ")"},
        {"second bootloader without burnaddr",
         "[bootld2]\nblpath = flex.bin\nblloadskip = 0\n" + system + ap + "bootloader2_support = 1\n", "burn",
         Outside("bootld2", "0x0") + ", 0 when not given)"},
        {"CP system below the CP flash",
         system + "[cp_system]\ncp_syspath = flex.bin\nburnaddr = 0x100000\n" + apcp, "burn",
         Outside("cp_system", "0x100000") + ")"},
        {"flex image at 0x1000",
         system + ap + "[flexfile0]\nfilepath = flex.bin\nburnaddr = 0x1000\nstorage_type = ap_flash\n",
         "burnone flexfile0", Outside("flexfile0", "0x1000") + ")"},
        {"package flex image at 0x2000", system + ap + "[pkgflx0]\nfilepath = flex.bin\nburnaddr = 0x2000\n",
         "burnone pkgflx0", Outside("pkgflx0", "0x2000") + ")"},
        // The zero-address rule of flex sections stays: no such image.
        {"flex image at 0", system + ap + "[flexfile0]\nfilepath = flex.bin\nburnaddr = 0\nstorage_type = ap_flash\n",
         "burnone flexfile0", "image check: no image of type \"flexfile0\" is configured"},
    };
    PortOpens opens(board.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.sections);
        ExpectRefusedAtImageCheck(c.command, c.says);
        EXPECT_EQ(opens.Count(), 0) << "the board's port was opened";
    }
    board.Stop();
    for (const char* event : {"port-open", "landed", "burned", "erased"})
        EXPECT_TRUE(board.Events(event).empty()) << event;
}

TEST_F(BurnAddressCli, AnImageInTheOtherFlashWindowIsBurnedThereWithAWarning) {
    Configure("[system]\nsyspath = system.bin\nburnaddr = 0x8800000\n"
              "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_size = 0x100000\n"
              "[control]\nexternreset = dummy\n");
    const auto r = Run("burn");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Says(r, "system image at burn address 0x8800000, 5000 bytes, lies in the CP flash window "
                        "0x8800000-0x8900000, not in the AP flash it is listed for"))
        << r.output;
    EXPECT_TRUE(Says(r, "Burn OK!")) << r.output;
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    const auto cp = board.Region("cp_flash");
    const std::string body = tool.Read("system.bin");
    ASSERT_GE(cp.size(), body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), cp.begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

} // namespace
