// Bad input through the command line: a configured key that cannot sign, a
// value a 32-bit field cannot hold or that cannot be read, a body too large
// for a header, an eFuse file with trailing bytes, a configuration that does
// not parse or whose references would expand to gigabytes, and an output
// naming an input all end with exit status 1 and a line naming the cause,
// and nothing reaches a file or the simulated board.
#include <gtest/gtest.h>

#include <filesystem>

#include "CmdLineProgram.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "TestSupport/NestedReferences.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

class BadInputCli : public CmdLineProgram {
protected:
    // The fixture's configuration with its [security] keys replaced.
    void Security(const std::string& keys) {
        tool.Write("config.ini", "[config]\nlinenum = 1\n[security]\n" + keys +
                                     "[system]\nsyspath = system.bin\nburnaddr = 0x100000\n"
                                     "[storage_cfg]\nopt_storage_list = ap_flash\n");
    }
    bool Says(const TestSupport::ShellRun& r, const std::string& text) const {
        return r.output.find(text) != std::string::npos;
    }
};

TEST_F(BadInputCli, GenimghdNeverWritesAnUnsignedHeaderWhenAKeyIsConfigured) {
    ASSERT_EQ(Run("genkey bl_priv.key bl_pub.key").status, 0);
    fs::create_directory(File("keydir"));
    const struct {
        const char* keys;
        const char* says;
    } cases[] = {
        // A misspelt private key name beside a present public key.
        {"privkeyfile = bl_prv.key\npubkeyfile = bl_pub.key\n", "bl_prv.key (privkeyfile) does not exist"},
        {"privkeyfile = keydir\npubkeyfile = bl_pub.key\n", "keydir (privkeyfile) is not a readable file"},
        {"privkeyfile = system.bin\npubkeyfile = bl_pub.key\n", "cannot be used"},
        {"pubkeyfile = bl_pub.key\n", "privkeyfile not configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Security(c.keys);
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r, c.says)) << r.output;
        EXPECT_FALSE(fs::exists(File("system_head.bin")));
    }
    // No key named at all: an unsigned header, and one warning that says so.
    Security("hashtype = 1\n");
    const auto r = Run("genimghd system");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Says(r, "genimghd sys image unsigned: no key file configured")) << r.output;
    EXPECT_TRUE(fs::exists(File("system_head.bin")));
}

TEST_F(BadInputCli, WideValuesRefuseTheLoadNamingSectionKeyAndValue) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"[system]\nsyspath = system.bin\nburnaddr = 0x100800000\n",
         "section[system] option[burnaddr] value 0x100800000 does not fit 32 bits"},
        {"[system]\nsyspath = system.bin\nburnaddr = 0x10000000000000000\n", "value 0x10000000000000000"},
        {"[system]\nsyspath = system.bin\nburnaddr = -0x10\n", "value -0x10"},
        {"[storage_cfg]\nap_flash_size = 0x100000000\n", "section[storage_cfg] option[ap_flash_size]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tool.Write("config.ini", std::string("[config]\nlinenum = 1\n") + c.text);
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r, c.says)) << r.output;
        EXPECT_FALSE(fs::exists(File("system_head.bin")));
    }
}

TEST_F(BadInputCli, ABodyTooLargeForTheSizeFieldGetsNoHeader) {
    Security("hashtype = 1\n");
    // Sparse: the refusal comes from the size alone, before any byte is read.
    fs::resize_file(File("system.bin"), std::uintmax_t{1} << 32);
    const auto r = Run("genimghd system");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Says(r, "has 4294967296 bytes, more than a header can describe")) << r.output;
    EXPECT_FALSE(fs::exists(File("system_head.bin")));
}

TEST_F(BadInputCli, AHeaderThatCannotBeWrittenIsAWriteFailure) {
    Security("hashtype = 1\n");
    fs::create_directory(File("system_head.bin"));
    const auto r = Run("genimghd system");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Says(r, "cannot write header file")) << r.output;
    EXPECT_TRUE(Says(r, "ret=0x00002401")) << r.output;
}

TEST_F(BadInputCli, AConfigurationThatDoesNotParseNamesItsLine) {
    tool.Write("bad.ini", "[config]\nlinenum = 1\nthis line has no separator\n");
    const auto r = Run("--cfgfile bad.ini list_com");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Says(r, "bad.ini:3: line without '=' or ':'")) << r.output;
}

// A few hundred bytes of references that would expand to gigabytes end the
// command with FileCheckErr and a line naming file, section and key.
TEST_F(BadInputCli, AConfigurationWithRunawayReferencesNamesTheKey) {
    const std::string text =
        TestSupport::NestedReferences("[config]\nlinenum = 1\n[system]\n", std::string(64, 'x'));
    ASSERT_LT(text.size(), 600u);
    tool.Write("nested.ini", text);
    const auto r = Run("--cfgfile nested.ini list_com");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Says(r, "nested.ini: [system] v4: references expand beyond 65536 bytes")) << r.output;
    EXPECT_TRUE(Says(r, "ret=0x00001001")) << r.output;
}

TEST_F(BadInputCli, AnOutputNamingAnInputIsRefusedBeforeAnythingIsWritten) {
    ASSERT_EQ(Run("genkey priv.key pub.key").status, 0);
    const std::string pub = tool.Read("pub.key");
    tool.Write("e.xml", "<efuse/>");
    tool.Write("e.xsd", "<schema/>");
    const struct {
        const char* args;
        const char* kept; // the input that must stay as it was
    } cases[] = {
        {"genkeycsrc --input pub.key --output pub.key", "pub.key"},
        {"genkeycsrc --input pub.key --output ./sub/../pub.key", "pub.key"},
        {"otpbuilder -s e.xsd -m e.xml -o e.xml", "e.xml"},
        {"otpbuilder -s e.xsd -m e.xml -o e.xsd", "e.xsd"},
        // The configuration in use is an input of every command.
        {"genkeycsrc --input pub.key --output config.ini", "config.ini"},
        {"genkeycsrc --input pub.key --output sub/../config.ini", "config.ini"},
        {"otpbuilder -s e.xsd -m e.xml -o config.ini", "config.ini"},
        {"genkey config.ini other.key", "config.ini"},
    };
    fs::create_directory(File("sub"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string before = tool.Read(c.kept);
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(tool.Read(c.kept), before);
    }
    EXPECT_EQ(tool.Read("pub.key"), pub);
    const auto r = Run("genkey same.key same.key");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_FALSE(fs::exists(File("same.key")));

    // A header file configured onto the configuration itself or a key file.
    for (const char* head : {"config.ini", "pub.key"}) {
        SCOPED_TRACE(head);
        tool.Write("config.ini", std::string("[config]\nlinenum = 1\n"
                                             "[security]\nprivkeyfile = priv.key\npubkeyfile = pub.key\n"
                                             "[system]\nsyspath = system.bin\nburnaddr = 0x100000\nheadpath = ") +
                                     head + "\n[storage_cfg]\nopt_storage_list = ap_flash\n");
        const std::string before = tool.Read(head);
        const auto g = Run("genimghd system");
        EXPECT_EQ(g.status, 1) << g.output;
        EXPECT_TRUE(Says(g, "genimghd refused, nothing written: " + File(head) + " is the ")) << g.output;
        EXPECT_EQ(tool.Read(head), before);
    }
}

// On a board: a burn with a configured key that is missing sends no image, a
// burn address that does not fit 32 bits lands nowhere, and an eFuse file
// with trailing bytes is never burned.
TEST_F(BadInputCli, NothingReachesTheBoard) {
    TestSupport::SimBoardProcess board;
    tool.Write("agentboot.bin", std::string(3000, 'a'));
    const std::string common = "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                               "\n[bootloader]\nblloadskip = 1\n[control]\nexternreset = dummy\n"
                               "[storage_cfg]\nopt_storage_list = ap_flash\n";
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"[security]\nprivkeyfile = gone.key\npubkeyfile = gone_pub.key\n"
         "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n",
         "gone.key (privkeyfile) does not exist"},
        {"[system]\nsyspath = system.bin\nburnaddr = 0x100840000\n", "value 0x100840000 does not fit 32 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tool.Write("config.ini", common + c.text);
        board.PowerCycle();
        const auto r = Run("burn");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r, c.says)) << r.output;
    }
    tool.Write("config.ini", common + "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n");
    OtpAccess::LPCEFuseRWCell image("t");
    image.UpdateHash();
    auto bytes = image.to_bytes();
    bytes.resize(bytes.size() + 4, 0xEE);
    tool.Write("efuse.bin", std::string(bytes.begin(), bytes.end()));
    board.PowerCycle();
    const auto r = Run("efuseburn efuse.bin");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Says(r, "input check: eFuse image efuse.bin holds 152 bytes, an eFuse image holds 148")) << r.output;

    board.Stop();
    for (const auto& e : board.Events("landed")) EXPECT_NE(e.value("region", ""), "ap_flash") << e.dump();
    for (const auto& e : board.Events("command")) EXPECT_NE(e.value("cmd", ""), "efuseburn") << e.dump();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

// A burn whose system image address or path cannot be read as written (a
// letter O in place of a zero, a "%" that is no reference) is refused while
// the configuration loads: the board's port is never opened. With the value
// mended the same configuration burns the image where it says.
TEST_F(BadInputCli, AnUnreadableAddressOrPathNeverReachesTheBoard) {
    TestSupport::SimBoardProcess board;
    ConfigureBoardLine(board.Port());
    const std::string good = tool.Read("config.ini");
    const struct {
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        {"burnaddr = 0x840000", "burnaddr = 0x84000O",
         "section[system] option[burnaddr] value \"0x84000O\" is not a hexadecimal number"},
        {"syspath = system.bin", "syspath = system_100%.bin",
         "section[system] option[syspath] value \"system_100%.bin\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = good;
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        tool.Write("config.ini", text);
        const auto r = Run("burn");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(Says(r, c.says)) << r.output;
        EXPECT_TRUE(Says(r, "ret=0x00000002")) << r.output;
        EXPECT_FALSE(Says(r, "Burn OK!")) << r.output;
        EXPECT_TRUE(board.Events("port-open").empty()) << "the refused burn opened the board's port";
    }
    EXPECT_TRUE(board.Events("command").empty());

    tool.Write("config.ini", good);
    const auto r = Run("burn");
    EXPECT_EQ(r.status, 0) << r.output;
    board.Stop();
    EXPECT_TRUE(board.WaitFor("port-open")) << "the board sees the port opened by a burn";
    EXPECT_TRUE(SystemBurned(board));
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

} // namespace
