// Pre-made head files through the command line and the simulated board. The
// board burns an image's body at the burn address its header carries, so
// with a head file given the head's address is the one checked before the
// connect: outside every flash window it is refused naming the head file,
// in the other flash's window it is warned about, and a burnaddr that names
// another address is refused naming both, whatever extern_sec_head_used
// says. A section with a head and no burnaddr takes the head's. What the
// image phase would refuse in a head (its body against it) is refused
// before the first image is burned.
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

class PremadeHeadCli : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("flex.bin", std::string(2000, 'f'));
    }
    // One line on the board, a [security] section (head files are taken
    // only with one) with extern_sec_head_used as given, the bootloader left
    // out unless the sections give it, then the sections.
    void Configure(const std::string& port, const std::string& sections, int externHeads) {
        const bool bootloader = sections.find("[bootloader]") != std::string::npos;
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + port +
                                     "\n[security]\nextern_sec_head_used = " + std::to_string(externHeads) + "\n" +
                                     (bootloader ? "" : "[bootloader]\nblloadskip = 1\n") + sections +
                                     "[control]\nexternreset = dummy\n");
    }
    void Head(std::uint32_t addr, bool ownDigest = true) const {
        BurnCore::Testing::WriteHeadFor(tool, "system_head.bin", "system.bin", Image::DKBIDENTIFIER, addr, ownDigest);
    }
    static bool Says(const TestSupport::ShellRun& r, const std::string& text) {
        return r.output.find(text) != std::string::npos;
    }
};

const std::string kAp = "[storage_cfg]\nopt_storage_list = ap_flash\n";
const std::string kApCp = "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_size = 0x100000\n";

std::string System(const std::string& burnaddr) {
    return "[system]\nsyspath = system.bin\nheadpath = system_head.bin\n" +
           (burnaddr.empty() ? "" : "burnaddr = " + burnaddr + "\n");
}

TEST_F(PremadeHeadCli, AHeadWhoseAddressTheBoardMustNotBurnToIsRefusedBeforeTheConnect) {
    const std::string head = tool.Path("system_head.bin");
    const std::string bootloader = "[bootloader]\nblpath = flex.bin\nburnaddr = 0x800000\n";
    const std::string outside = "image check: system image: burn address 0x40000 (head file " + head +
                                ") lies outside every flash window (AP flash window 0x800000-0xc00000)";
    const auto differs = [&](const char* headAddr) {
        return "image check: system image: head file " + head + " carries burn address " + headAddr +
               ", section[system] option[burnaddr] gives 0x820000: the board burns where the head says";
    };
    const struct {
        const char* name;
        std::uint32_t headAddr;
        std::string sections;
        int externHeads;
        const char* command;
        std::string says;
        bool ownDigest = true;
    } cases[] = {
        {"head made for 0x40000, no burnaddr", 0x40000, System("") + kAp, 0, "burn", outside},
        {"head made for 0x40000, burnaddr 0x820000", 0x40000, System("0x820000") + kAp, 0, "burn", outside},
        {"head made for 0x40000, burned alone", 0x40000, System("0x820000") + kAp, 0, "burnone system", outside},
        {"head made for the CP flash, burnaddr 0x820000", 0x8800000, System("0x820000") + kApCp, 0, "burn",
         differs("0x8800000")},
        {"head made for 0x840000, burnaddr 0x820000", 0x840000, System("0x820000") + kAp, 0, "burn",
         differs("0x840000")},
        {"head made for 0x840000, burnaddr 0x820000, burned alone", 0x840000, System("0x820000") + kAp, 0,
         "burnone system", differs("0x840000")},
        // Refused in the image phase before, after the bootloader was burned.
        {"extern_sec_head_used = 1, head made for 0x840000, burnaddr 0x820000, bootloader first", 0x840000,
         bootloader + System("0x820000") + kAp, 1, "burn", differs("0x840000")},
        {"body that does not match its head's digest", 0x840000, bootloader + System("0x840000") + kAp, 0, "burn",
         "image check: system image: " + tool.Path("system.bin") + " does not pass the check of its head file " +
             head,
         false},
    };
    TestSupport::SimBoardProcess board;
    PortOpens opens(board.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Head(c.headAddr, c.ownDigest);
        Configure(board.Port(), c.sections, c.externHeads);
        ExpectRefusedAtImageCheck(c.command, c.says);
        EXPECT_EQ(opens.Count(), 0) << "the board's port was opened";
    }
    board.Stop();
    for (const char* event : {"port-open", "power-cycle", "landed", "burned", "erased"})
        EXPECT_TRUE(board.Events(event).empty()) << event;
}

// A head in the other flash's window is burned there with the warning a
// burnaddr there gets, said before the connect; a head in the right window
// needs no burnaddr, in either header mode.
TEST_F(PremadeHeadCli, TheBoardBurnsWhereTheHeadSays) {
    const std::string head = tool.Path("system_head.bin");
    const struct {
        const char* name;
        std::uint32_t headAddr;
        std::string sections;
        int externHeads;
        const char* region;
        std::size_t offset;
        std::string warning;
    } cases[] = {
        {"head made for the CP flash, no burnaddr", 0x8800000, System("") + kApCp, 0, "cp_flash", 0,
         "system image at burn address 0x8800000 (head file " + head +
             "), 5000 bytes, lies in the CP flash window 0x8800000-0x8900000, not in the AP flash it is listed for"},
        {"head made for 0x840000, no burnaddr", 0x840000, System("") + kAp, 0, "ap_flash", 0x40000, ""},
        {"head made for 0x840000, no burnaddr, extern_sec_head_used = 1", 0x840000, System("") + kAp, 1, "ap_flash",
         0x40000, ""},
        {"head made for 0x840000, burnaddr 0x840000, extern_sec_head_used = 1", 0x840000, System("0x840000") + kAp,
         1, "ap_flash", 0x40000, ""},
    };
    const std::string body = tool.Read("system.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A board of its own for each burn, in its boot ROM.
        TestSupport::SimBoardProcess board;
        Head(c.headAddr);
        Configure(board.Port(), c.sections, c.externHeads);
        const auto r = Run("burn");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(Says(r, "Burn OK!")) << r.output;
        EXPECT_FALSE(Says(r, "option[burnaddr]")) << r.output;
        if (!c.warning.empty()) {
            const auto warned = r.output.find(c.warning);
            EXPECT_NE(warned, std::string::npos) << c.warning << "\n" << r.output;
            EXPECT_LT(warned, r.output.find("LPCBurnOneTrig")) << "warned after the connect\n" << r.output;
        }
        board.Stop();
        EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
        EXPECT_TRUE(board.Events("power-cycle").empty());
        const auto flash = board.Region(c.region);
        ASSERT_GE(flash.size(), c.offset + body.size());
        EXPECT_TRUE(std::equal(body.begin(), body.end(), flash.begin() + static_cast<std::ptrdiff_t>(c.offset),
                               [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    }
}

// The second bootloader's head that genimghd makes carries the section's
// burnaddr, and a burn with it as the head file burns there. Made without a
// burnaddr it carries 0: genimghd says so, and the burn's refusal says what
// to do with the tool itself.
class Bootld2HeadCli : public PremadeHeadCli {
protected:
    // The second bootloader from bl2.bin with bl2_head.bin as its head file,
    // burnaddr as given, and the system image at 0x840000.
    void ConfigureBootld2(const std::string& port, const std::string& burnaddr) {
        tool.Write("bl2.bin", std::string(3000, '2'));
        Configure(port,
                  "[bootld2]\nblpath = bl2.bin\nheadpath = bl2_head.bin\n" + burnaddr +
                      "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n" + kAp,
                  0);
        tool.Write("config.ini", tool.Read("config.ini") + "bootloader2_support = 1\n"); // under [control]
    }
};

TEST_F(Bootld2HeadCli, AHeadGenimghdMakesIsBurnedAtTheSectionsAddress) {
    TestSupport::SimBoardProcess board;
    ConfigureBootld2(board.Port(), "burnaddr = 0x810000\n");
    const auto made = Run("genimghd bootld2");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_FALSE(Says(made, "burn address 0")) << made.output;
    const auto r = Run("burn");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Says(r, "Burn OK!")) << r.output;
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    const auto flash = board.Region("ap_flash");
    const std::string body = tool.Read("bl2.bin");
    ASSERT_GE(flash.size(), 0x10000 + body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), flash.begin() + 0x10000,
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

TEST_F(Bootld2HeadCli, AHeadMadeWithoutABurnaddrIsSaidAndItsRefusalSaysWhatToDo) {
    TestSupport::SimBoardProcess board;
    PortOpens opens(board.Port());
    ConfigureBootld2(board.Port(), "");
    const auto made = Run("genimghd bootld2");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_TRUE(Says(made, "genimghd bootld2: the head carries burn address 0 (section[bootld2] option[burnaddr], 0 "
                           "when not given); a burn with this head file is refused unless a flash window holds "
                           "address 0"))
        << made.output;
    ExpectRefusedAtImageCheck("burn", "image check: bootld2 image: burn address 0x0 (head file " +
                                          tool.Path("bl2_head.bin") + ") lies outside every flash window");
    ExpectRefusedAtImageCheck("burn", "give [bootld2] a burnaddr inside the flash window of its storage and make "
                                      "the head file again with genimghd bootld2");
    EXPECT_EQ(opens.Count(), 0) << "the board's port was opened";
    board.Stop();
    EXPECT_TRUE(board.Events("port-open").empty());
}

} // namespace
