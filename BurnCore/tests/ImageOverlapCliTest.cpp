// Images of one burn that would overlap on a flash, through the command line
// and the simulated board: each lands at its burn address (a pre-made head's
// own included) for as many bytes as its body holds, so two whose ranges meet
// on one flash would leave the one burned later over the other. Such a burn
// is refused before the connect naming both sections and their ranges, the
// board's port never opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CmdLineProgram.h"
#include "HeadFiles.h"
#include "Image/ImageConsts.h"
#include "PortOpens.h"
#include "TestSupport/FolderSnapshot.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

using BurnCore::Testing::CmdLineProgram;
using BurnCore::Testing::PortOpens;

class ImageOverlapCli : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("bl2.bin", std::string(2000, 'f'));
        tool.Write("cp.bin", std::string(3000, 'c'));
        // One byte more than the 64 KiB between the sample's bootloader and
        // second bootloader addresses.
        tool.Write("big_bl.bin", std::string(0x10001, 'b'));
    }
};

// "<type> image at <start>-<end> (<origin>)", the end excluded.
std::string At(const std::string& type, const char* range, const std::string& origin = "") {
    return type + " image at " + range + " (" + (origin.empty() ? "section[" + type + "] option[burnaddr]" : origin) +
           ")";
}

TEST_F(ImageOverlapCli, ImagesThatWouldOverlapOnAFlashAreRefusedBeforeTheConnect) {
    TestSupport::SimBoardProcess board;
    const std::string head = "head file " + tool.Path("system_head.bin");
    const std::string noBootloader = "[bootloader]\nblloadskip = 1\n";
    const std::string bootld2 = "[bootld2]\nblpath = bl2.bin\nburnaddr = 0x810000\n";
    const std::string ap = "[storage_cfg]\nopt_storage_list = ap_flash\n";
    const std::string apcp =
        "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_size = 0x100000\ncp_flash_spec_images = cp_system\n";
    const struct {
        const char* name;
        std::string sections;
        std::string says;
    } cases[] = {
        // The sample's [bootld2] and the package example's [system] before.
        {"second bootloader and system image at 0x810000",
         noBootloader + bootld2 + "[system]\nsyspath = system.bin\nburnaddr = 0x810000\n" + ap +
             "[control]\nbootloader2_support = 1\n",
         At("bootld2", "0x810000-0x8107d0") + " and " + At("system", "0x810000-0x811388") +
             " overlap in the AP flash: the image burned later would overwrite the other"},
        {"bootloader running into the second bootloader",
         "[bootloader]\nblpath = big_bl.bin\nburnaddr = 0x800000\n" + bootld2 +
             "[system]\nsyspath = system.bin\nburnaddr = 0x820000\n" + ap + "[control]\nbootloader2_support = 1\n",
         At("bootloader", "0x800000-0x810001") + " and " + At("bootld2", "0x810000-0x8107d0") + " overlap in the AP flash"},
        {"system image inside the second bootloader",
         noBootloader + bootld2 + "[system]\nsyspath = system.bin\nburnaddr = 0x8107cf\n" + ap +
             "[control]\nbootloader2_support = 1\n",
         At("bootld2", "0x810000-0x8107d0") + " and " + At("system", "0x8107cf-0x811b57") + " overlap"},
        {"CP system image on the AP flash over the system image",
         noBootloader + "[system]\nsyspath = system.bin\nburnaddr = 0x820000\n"
                        "[cp_system]\ncp_syspath = cp.bin\nburnaddr = 0x821000\n"
                        "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_spec_images = cp_system\n",
         At("system", "0x820000-0x821388") + " and " + At("cp_system", "0x821000-0x821bb8") + " overlap in the AP flash"},
        // The head's address is where the system image lands.
        {"system image whose head is made for the CP flash, and the CP system image there",
         noBootloader + "[security]\n[system]\nsyspath = system.bin\nheadpath = system_head.bin\n"
                        "[cp_system]\ncp_syspath = cp.bin\nburnaddr = 0x8800000\n" + apcp,
         At("system", "0x8800000-0x8801388", head) + " and " + At("cp_system", "0x8800000-0x8800bb8") +
             " overlap in the CP flash"},
    };
    BurnCore::Testing::WriteHeadFor(tool, "system_head.bin", "system.bin", Image::DKBIDENTIFIER, 0x8800000);
    PortOpens opens(board.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() + "\n" + c.sections +
                                     (c.sections.find("[control]") == std::string::npos ? "[control]\n" : "") +
                                     "externreset = dummy\n");
        ExpectRefusedAtImageCheck("burn", "image check: " + c.says);
        EXPECT_EQ(opens.Count(), 0) << "the board's port was opened";
    }
    board.Stop();
    for (const char* event : {"port-open", "power-cycle", "landed", "burned", "erased"})
        EXPECT_TRUE(board.Events(event).empty()) << event;
}

} // namespace
