// A file that a command cannot use names itself: the line gives its path and
// what is there instead (nothing, a folder, a FIFO, a device), for an image
// body (genimghd), the agent of a burn and an eFuse image.
#include <gtest/gtest.h>

#include <filesystem>

#include "CmdLineProgram.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

class UnusableFilesCli : public CmdLineProgram {
protected:
    // A place for each kind of unusable file; the text the line ends with.
    struct Kind {
        std::string path;
        const char* is;
    };
    std::vector<Kind> Kinds() {
        fs::create_directory(File("folder.bin"));
        return {{File("gone.bin"), "does not exist"},
                {File("folder.bin"), "is a folder"},
                {TestSupport::MakeFifo(File("fifo.bin")), "is a FIFO"},
                {"/dev/null", "is a character device"}};
    }
    bool Says(const TestSupport::ShellRun& r, const std::string& text) const {
        return r.output.find(text) != std::string::npos;
    }
};

TEST_F(UnusableFilesCli, GenimghdNamesTheBody) {
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.path);
        tool.Write("config.ini", "[config]\nlinenum = 1\n[system]\nsyspath = " + k.path +
                                     "\nburnaddr = 0x100000\n[storage_cfg]\nopt_storage_list = ap_flash\n");
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r, "genimghd failed, src bin body path: " + k.path + " " + k.is)) << r.output;
    }
    // A path holding a NUL byte is not cut short to another file's name.
    tool.Write("sys", "a file by the name before the NUL");
    tool.Write("config.ini", std::string("[config]\nlinenum = 1\n[system]\nsyspath = sys") + '\0' +
                                 "tem.bin\nburnaddr = 0x100000\n[storage_cfg]\nopt_storage_list = ap_flash\n");
    const auto r = Run("genimghd system");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Says(r, "genimghd failed, src bin body path: " + File("sys") + " holds a NUL byte")) << r.output;
    EXPECT_FALSE(fs::exists(File("sys_head.bin")));
}

// On a board: an agent or an eFuse image that cannot be read is named, and
// nothing of it reaches the board.
TEST_F(UnusableFilesCli, BurnsNameTheAgentAndTheEFuseImage) {
    TestSupport::SimBoardProcess board;
    const std::string config = "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                               "\n[bootloader]\nblloadskip = 1\n[control]\nexternreset = dummy\n"
                               "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                               "[storage_cfg]\nopt_storage_list = ap_flash\n";
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.path);
        tool.Write("config.ini", config + "[agentboot]\nagpath = " + k.path + "\n");
        board.PowerCycle();
        auto r = Run("burn");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r, "image check: agentboot image: " + k.path + " " + k.is)) << r.output;

        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("config.ini", config);
        board.PowerCycle();
        r = Run("efuseburn " + k.path);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r, "input check: eFuse image: " + k.path + " " + k.is)) << r.output;
    }
    board.Stop();
    for (const auto& e : board.Events("landed")) EXPECT_NE(e.value("region", ""), "ap_flash") << e.dump();
    for (const auto& e : board.Events("command")) EXPECT_NE(e.value("cmd", ""), "efuseburn") << e.dump();
}

} // namespace
