// A flash size that is not a whole number of MB, through the command line and
// the simulated board. The board is told whole MB (here by the run-time
// record, the agent coming from a head file, which carries no sizes the tool
// checks), so every check against the flash window uses the size cut to
// whole MB: an image, a head or an erase beyond it is refused before the
// board, and an image inside it is burned.
#include <gtest/gtest.h>

#include <algorithm>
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

class PartMbFlashCli : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        BurnCore::Testing::WriteHeadFor(tool, "agentboot_head.bin", "agentboot.bin", Image::OBMIDENTIFIER, 0);
    }
    // One line on the board, the agent from its head file, an AP flash of
    // 4.5 MB told to the board by the run-time record, and the system
    // section given.
    void Configure(const std::string& port, const std::string& system) {
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + port +
                                     "\n[security]\n"
                                     "[agentboot]\nheadpath = agentboot_head.bin\n"
                                     "[bootloader]\nblloadskip = 1\n"
                                     "[system]\nsyspath = system.bin\n" +
                                     system +
                                     "[control]\nexternreset = dummy\npr_runtime_ctrl_en = 1\nchip_ctl_para_en = 1\n"
                                     "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_size = 0x480000\n");
    }
    static bool Says(const TestSupport::ShellRun& r, const std::string& text) {
        return r.output.find(text) != std::string::npos;
    }
};

const char* const kCut = "section[storage_cfg] option[ap_flash_size] value 0x480000 is not a whole number of MB; the "
                         "board is told 4 MB and the flash windows are checked with 4 MB";

TEST_F(PartMbFlashCli, WhatLiesBeyondTheWholeMbIsRefusedBeforeTheBoard) {
    const std::string head = tool.Path("system_head.bin");
    const std::string window = "AP flash window 0x800000-0xc00000";
    const struct {
        const char* name;
        std::string system;
        std::uint32_t headAddr; // a head file made for it, when not 0
        const char* command;
        std::string says;
    } cases[] = {
        {"system at 0xc10000", "burnaddr = 0xc10000\n", 0, "burn",
         "image check: system image: burn address 0xc10000 (section[system] option[burnaddr]) lies outside every "
         "flash window (" + window + ")"},
        {"system at 0xc10000, burned alone", "burnaddr = 0xc10000\n", 0, "burnone system",
         "image check: system image: burn address 0xc10000 (section[system] option[burnaddr]) lies outside every "
         "flash window (" + window + ")"},
        {"system from 0xbff000, 5000 bytes", "burnaddr = 0xbff000\n", 0, "burn",
         "image check: system image at burn address 0xbff000, 5000 bytes, runs past the end of the " + window},
        {"system head made for 0xc10000", "headpath = system_head.bin\n", 0xc10000, "burn",
         "image check: system image: burn address 0xc10000 (head file " + head +
             ") lies outside every flash window (" + window + ")"},
        {"erase from 0xc00000", "burnaddr = 0x840000\n", 0, "flasherase c00000 1000",
         "input check: flash erase of 0x1000 bytes at 0xc00000 does not lie within one flash window (AP "
         "0x800000-0xc00000"},
    };
    TestSupport::SimBoardProcess board;
    PortOpens opens(board.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.headAddr != 0)
            BurnCore::Testing::WriteHeadFor(tool, "system_head.bin", "system.bin", Image::DKBIDENTIFIER, c.headAddr);
        Configure(board.Port(), c.system);
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run(c.command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r, kCut)) << r.output;
        EXPECT_TRUE(Says(r, c.says)) << c.says << "\n" << r.output;
        EXPECT_FALSE(Says(r, "Burn OK!")) << r.output;
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{});
        EXPECT_EQ(opens.Count(), 0) << "the board's port was opened";
    }
    board.Stop();
    for (const char* event : {"port-open", "power-cycle", "landed", "burned", "erased"})
        EXPECT_TRUE(board.Events(event).empty()) << event;
}

TEST_F(PartMbFlashCli, AnImageInsideTheWholeMbIsBurned) {
    TestSupport::SimBoardProcess board;
    Configure(board.Port(), "burnaddr = 0xbfe000\n");
    const auto r = Run("burn");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Says(r, kCut)) << r.output;
    EXPECT_TRUE(Says(r, "Burn OK!")) << r.output;
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    const auto flash = board.Region("ap_flash");
    const std::string body = tool.Read("system.bin");
    ASSERT_GE(flash.size(), 0x3fe000 + body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), flash.begin() + 0x3fe000,
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

} // namespace
