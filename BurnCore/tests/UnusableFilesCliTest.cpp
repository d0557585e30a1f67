// A file that a command cannot use names itself: the line gives its path and
// what is there instead (nothing, a folder, a FIFO, a device), for an image
// body (genimghd), the agent of a burn and an eFuse image. A terminal named
// where a file belongs is refused without ever being opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "CmdLineProgram.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/OpenWatch.h"
#include "TestSupport/PtyPair.h"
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

// The product file (PRMgrCfg.json in the tool folder) replaced by each kind:
// the configuration load stops with the missing-file code, and the line
// names what is there; only nothing there is "not exist".
TEST_F(UnusableFilesCli, TheProductFileSaysWhatIsInItsPlace) {
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.path);
        fs::remove(File("PRMgrCfg.json"));
        fs::create_symlink(k.path, File("PRMgrCfg.json"));
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 1) << r.output;
        const std::string is = std::string(k.is) == "does not exist" ? "not exist" : k.is;
        EXPECT_TRUE(Says(r, "LoadPrMgrCfg fail,  " + File("PRMgrCfg.json") + " " + is)) << r.output;
        EXPECT_TRUE(Says(r, "command line finished, ret=0x00001000 (the product file " + File("PRMgrCfg.json") +
                                " " + k.is + "); put a product file there"))
            << r.output;
        EXPECT_FALSE(fs::exists(File("system_head.bin")));
    }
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

// A terminal (a board's port, typed where a file belongs) as the top
// configuration, the logging configuration, the product file, an image body,
// key files, the eFuse description and schema, an eFuse image, a burned
// image: refused with "<path> is a character device", and never opened (an
// open would raise its modem lines and reset the board hanging on it).
TEST_F(UnusableFilesCli, ATerminalNamedAsAnInputIsRefusedWithoutBeingOpened) {
    TestSupport::PtyPair pty;
    const std::string tty = pty.SlavePath();
    TestSupport::OpenWatch watch(tty);
    TestSupport::SimBoardProcess board;
    const std::string good = tool.Read("config.ini");
    const std::string lineConfig = "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                   "\n[bootloader]\nblloadskip = 1\n[control]\nexternreset = dummy\n"
                                   "[storage_cfg]\nopt_storage_list = ap_flash\n";
    tool.Write("agentboot.bin", std::string(3000, 'a'));
    const struct {
        const char* what;
        std::string config;    // config.ini for the run
        const char* linked;    // a file of the tool folder made a link to the terminal, or none
        std::string args;
        int status;            // the exit status: a logging configuration does not fail a run
        const char* said = ""; // the refusal when not "<path> is a character device"
    } cases[] = {
        {"configuration", good, nullptr, "--cfgfile " + tty + " genimghd system", 1},
        {"logging configuration", good, "logging.conf", "list_com", 0},
        {"product file", good, "PRMgrCfg.json", "genimghd system", 1},
        {"image body", "[config]\nlinenum = 1\n[system]\nsyspath = " + tty +
                           "\nburnaddr = 0x100000\n[storage_cfg]\nopt_storage_list = ap_flash\n",
         nullptr, "genimghd system", 1},
        {"union key", "[config]\nlinenum = 1\n[security]\nuse_key_union = 1\nkeyfile = " + tty +
                          "\n[system]\nsyspath = system.bin\nburnaddr = 0x100000\n"
                          "[storage_cfg]\nopt_storage_list = ap_flash\n",
         nullptr, "genimghd system", 1},
        {"private key", "[config]\nlinenum = 1\n[security]\nprivkeyfile = " + tty + "\npubkeyfile = " + tty +
                            "\n[system]\nsyspath = system.bin\nburnaddr = 0x100000\n"
                            "[storage_cfg]\nopt_storage_list = ap_flash\n",
         nullptr, "genimghd system", 1},
        {"key to export", good, nullptr, "genkeycsrc --input " + tty + " --output key.c", 1},
        {"eFuse description", good, nullptr, "otpbuilder -m " + tty + " -s " + tty + " -o efuse.bin", 1},
        {"eFuse image", lineConfig, nullptr, "efuseburn " + tty, 1},
        {"burned image", lineConfig + "[system]\nsyspath = " + tty + "\nburnaddr = 0x840000\n", nullptr, "burn", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool.Write("config.ini", c.config);
        std::optional<std::string> saved;
        if (c.linked) {
            if (fs::exists(File(c.linked))) saved = tool.Read(c.linked);
            fs::remove(File(c.linked));
            fs::create_symlink(tty, File(c.linked));
        }
        board.PowerCycle();
        const auto r = Run(c.args);
        if (c.linked) {
            fs::remove(File(c.linked));
            if (saved) tool.Write(c.linked, *saved);
        }
        EXPECT_EQ(r.status, c.status) << r.output;
        std::string said = *c.said ? c.said : "%s is a character device";
        said.replace(said.find("%s"), 2, c.linked ? File(c.linked) : tty);
        EXPECT_TRUE(Says(r, said)) << r.output;
        EXPECT_FALSE(watch.Opened()) << "the terminal was opened";
    }
    board.Stop();
    for (const auto& e : board.Events("landed")) EXPECT_NE(e.value("region", ""), "ap_flash") << e.dump();
    for (const auto& e : board.Events("command")) EXPECT_NE(e.value("cmd", ""), "efuseburn") << e.dump();
}

} // namespace
