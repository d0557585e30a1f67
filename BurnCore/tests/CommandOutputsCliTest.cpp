// Every file a command of the command line writes (a key, a key as C source,
// an image header, an eFuse image, a read-back) is refused before anything
// is written when it would land on an input of the run: the loaded
// configuration, the images it names, a file the command reads. The closing
// line names the input and what to give instead, every file keeps its
// bytes, and the next burn sends the images as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CmdLineProgram.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

class CommandOutputsCli : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("bootloader.bin", std::string(9000, 'b'));
        tool.Write("e.xml", "<efuse-config/>");
        tool.Write("e.xsd", "<schema/>");
    }
    // The agent, the bootloader and the system image on the board's line,
    // signed with k_priv.key (a head file is taken only then); more lines in
    // [bootloader] and [system] when given.
    void Configure(const std::string& bootloader = "", const std::string& system = "") {
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                     "\n[security]\nprivkeyfile = k_priv.key\npubkeyfile = k_pub.key\n"
                                     "[agentboot]\ntool_basedir = 0\nagpath = agentboot.bin\n"
                                     "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n" +
                                     bootloader + "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n" + system +
                                     "[control]\nexternreset = dummy\n[storage_cfg]\nopt_storage_list = ap_flash\n");
    }

    TestSupport::SimBoardProcess board;
};

TEST_F(CommandOutputsCli, AnOutputOntoAnInputOfTheRunIsRefusedAndTheBurnSendsTheImagesAsTheyWere) {
    Configure();
    // The keys the configuration names, made where it names them.
    ASSERT_EQ(Run("genkey k_priv.key k_pub.key").status, 0);
    // A read-back name gets its line's prefix: a link there reaches the image.
    fs::create_directory(File("lnk"));
    fs::create_symlink("../system.bin", File("lnk/line0_system.bin"));
    tool.Write("raw_head.bin", std::string(272, 'r'));
    const std::string sys = File("system.bin"), bl = File("bootloader.bin");
    const struct {
        std::string args;
        std::string says; // the refusal, told by the closing line too
        std::string bootloader = {}, system = {}; // more configuration lines
    } cases[] = {
        {"genkeycsrc --input k_pub.key --output system.bin", "system.bin is the input " + sys},
        {"genkeycsrc --input k_pub.key --output ./bootloader.bin", "./bootloader.bin is the input " + bl},
        {"genkeycsrc --input k_pub.key --output config.ini", "config.ini is the configuration in use"},
        {"genkeycsrc --input k_pub.key --output k_pub.key", "k_pub.key is the input k_pub.key"},
        {"genkeycsrc --input k_pub.key --output k_priv.key",
         "k_priv.key is the input " + File("k_priv.key") + ", the configured private key"},
        {"otpbuilder -s e.xsd -m e.xml -o system.bin", "system.bin is the input " + sys},
        {"otpbuilder -s e.xsd -m e.xml -o lnk/line0_system.bin", "lnk/line0_system.bin is the input " + sys},
        {"otpbuilder -s e.xsd -m e.xml -o bootloader.bin", "bootloader.bin is the input " + bl},
        {"otpbuilder -s e.xsd -m e.xml -o config.ini", "config.ini is the configuration in use"},
        {"genkey bootloader.bin new_pub.key", "bootloader.bin is the input " + bl},
        {"genkey new_priv.key config.ini", "config.ini is the configuration in use"},
        {"genimghd system", sys + " is the input " + sys, "", "headpath = system.bin\n"},
        {"genimghd bootloader", sys + " is the input " + sys, "headpath = system.bin\n"},
        {"genimghd system", File("config.ini") + " is the configuration in use", "", "headpath = config.ini\n"},
        {"genimghd system", File("raw_head.bin") + " is the input " + File("raw_head.bin") +
                                ", the signed raw head of [system]",
         "", "headpath = raw_head.bin\nsign_raw_hdpath = raw_head.bin\n"},
        {"efuseread --efuserbf lnk/system.bin", "lnk/line0_system.bin is the input " + sys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Configure(c.bootloader, c.system);
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(" (" + c.says), std::string::npos) << "no closing line with the cause\n" << r.output;
        EXPECT_NE(r.output.find("); name another file: this one is an input of the run and is never overwritten"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("(parameter error)"), std::string::npos) << r.output;
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(File("new_pub.key")) || fs::exists(File("new_priv.key")));
    }
    EXPECT_TRUE(board.Events("port-open").empty()) << "a refused command opened the board's port";

    Configure();
    const auto r = Run("burn");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Burn OK!"), std::string::npos) << r.output;
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    EXPECT_TRUE(SystemBurned(board));
    const auto flash = board.Region("ap_flash");
    ASSERT_GE(flash.size(), 9000u);
    EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 9000, [](std::uint8_t b) { return b == 'b'; }));
}

} // namespace
