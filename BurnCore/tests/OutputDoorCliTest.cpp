// Writes a command is there to make land only where their role may: the
// head a burn makes beside a body (genhead = 1), genimghd's head file and
// the standalone eFuse program's image are refused on a file another role of
// the run reads, before anything is written or sent, and that file keeps
// its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CmdLineProgram.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

class OutputDoorCli : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        ASSERT_EQ(Run("genkey k_priv.key k_pub.key").status, 0);
    }
    // The agent, the bootloader and the system image on the board's line,
    // signed with k_priv.key; more lines in [bootloader], [system] and
    // [control], and more sections, when given.
    void Configure(const std::string& bootloader, const std::string& system, const std::string& control = "",
                   const std::string& more = "") {
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                     "\n[security]\nprivkeyfile = k_priv.key\npubkeyfile = k_pub.key\n"
                                     "[agentboot]\ntool_basedir = 0\nagpath = agentboot.bin\n"
                                     "[bootloader]\nburnaddr = 0x800000\n" + bootloader +
                                     "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n" + system +
                                     "[control]\nexternreset = dummy\n" + control +
                                     "[storage_cfg]\nopt_storage_list = ap_flash\n" + more);
    }

    TestSupport::SimBoardProcess board;
};

// The burn would write the system image's head to system_head.bin, the
// bootloader body: refused in the burn's checks, before the port opens,
// naming both roles; the bootloader stays whole and no image is sent.
TEST_F(OutputDoorCli, TheBurnsHeadNeverReplacesTheBootloaderBody) {
    const std::string bootloader(16384, 'b');
    tool.Write("system_head.bin", bootloader);
    Configure("blpath = system_head.bin\n", "", "genhead = 1\n");
    const auto before = TestSupport::FolderSnapshot(tool.Path());
    const auto r = Run("burn");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output.find("Burn OK!"), std::string::npos) << r.output;
    const std::string closing = LastLine(r.output);
    EXPECT_NE(closing.find("system_head.bin is the input " + File("system_head.bin") +
                           ", the image file of [bootloader]: the head the burn makes for [system] (genhead = 1) "
                           "never replaces it"),
              std::string::npos)
        << closing;
    EXPECT_NE(closing.find("name another file: this one is an input of the run"), std::string::npos) << closing;
    EXPECT_EQ(tool.Read("system_head.bin"), bootloader);
    EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
              std::vector<std::string>{});
    EXPECT_TRUE(board.Events("port-open").empty()) << "the refused burn opened the board's port";

    // With the bootloader elsewhere the same burn writes the head and burns.
    tool.Write("bootloader.bin", bootloader);
    Configure("blpath = bootloader.bin\n", "", "genhead = 1\n");
    const auto ok = Run("burn");
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_NE(ok.output.find("Burn OK!"), std::string::npos) << ok.output;
    EXPECT_EQ(fs::file_size(File("system_head.bin")), 272u);
    EXPECT_EQ(tool.Read("bootloader.bin"), bootloader);
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

// genimghd writes its own section's head file; never one that another
// role reads too: a chip-id choice file of a flex section, by its name or
// through a hard link.
TEST_F(OutputDoorCli, GenimghdNeverReplacesAChoiceFile) {
    tool.Write("c0.bin", std::string(64, '0'));
    tool.Write("c1.bin", std::string(64, '1'));
    fs::create_hard_link(File("c1.bin"), File("c1-link.bin"));
    const std::string flex = "[flexfile0]\nburnaddr = 0xb00000\nchoose_path_by_chipid = 1\n"
                             "select_chipid_mode = file_chipid_by_ordered_index\n"
                             "filepath = c0.bin\nindex0_chipid = 0000\nfilepath1 = c1.bin\nindex1_chipid = 12ab\n";
    for (const char* head : {"c1.bin", "c1-link.bin"}) {
        SCOPED_TRACE(head);
        Configure("blloadskip = 1\n", std::string("headpath = ") + head + "\n", "", flex);
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(" is the input " + File("c1.bin") + ", a chip-id choice file of [flexfile0]: the "
                                "head file genimghd makes for [system] never replaces it"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(tool.Read("c1.bin"), std::string(64, '1'));
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{});
    }
    // Its own configured head file, which no other role reads: written.
    Configure("blloadskip = 1\n", "headpath = sys_head.bin\n", "", flex);
    const auto r = Run("genimghd system");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(fs::file_size(File("sys_head.bin")), 272u);
}

// genimghd replaces the head file of its own section only: a head file that
// is another section's, by its name, another spelling or a hard link, is
// refused and keeps its bytes.
TEST_F(OutputDoorCli, GenimghdNeverReplacesAnotherSectionsHead) {
    tool.Write("bootloader.bin", std::string(16384, 'b'));
    tool.Write("cp.bin", std::string(4000, 'c'));
    // The CP system has no headpath: genimghd writes its head beside its
    // body, cp_head.bin.
    const auto configure = [&](const std::string& bl, const std::string& sys) {
        tool.Write("config.ini", "[config]\nlinenum = 1\n"
                                 "[security]\nprivkeyfilebl = k_priv.key\npubkeyfilebl = k_pub.key\n"
                                 "privkeyfile = k_priv.key\npubkeyfile = k_pub.key\n"
                                 "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\nheadpath = " + bl +
                                     "\n[system]\nsyspath = system.bin\nburnaddr = 0x840000\nheadpath = " + sys +
                                     "\n[cp_system]\ncp_syspath = cp.bin\nburnaddr = 0x900000\n"
                                     "[storage_cfg]\nopt_storage_list = ap_flash\nap_flash_spec_images = cp_system\n");
    };
    configure("bl_head.bin", "sys_head.bin");
    for (const char* type : {"bootloader", "system", "cp_system"}) {
        const auto made = Run(std::string("genimghd ") + type);
        ASSERT_EQ(made.status, 0) << type << "\n" << made.output;
    }
    fs::create_hard_link(File("bl_head.bin"), File("bl-link.bin"));
    fs::create_directory(File("sub"));
    const struct {
        const char* type;     // the command's section
        const char *bl, *sys; // the heads configured
        const char* other;    // the section whose head it would replace
        const char* kept;     // that head file
    } cases[] = {
        {"system", "bl_head.bin", "bl_head.bin", "bootloader", "bl_head.bin"},
        {"system", "bl_head.bin", "bl-link.bin", "bootloader", "bl_head.bin"},
        {"system", "bl_head.bin", "sub/../bl_head.bin", "bootloader", "bl_head.bin"},
        {"bootloader", "sys_head.bin", "sys_head.bin", "system", "sys_head.bin"},
        {"cp_system", "cp_head.bin", "sys_head.bin", "bootloader", "cp_head.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("genimghd ") + c.type + ", heads " + c.bl + " " + c.sys);
        configure(c.bl, c.sys);
        const std::string head = tool.Read(c.kept);
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run(std::string("genimghd ") + c.type);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("genimghd refused, nothing written: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(std::string(", the head file of [") + c.other + "]: the head file genimghd makes for [" +
                                c.type + "] never replaces it"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(tool.Read(c.kept), head);
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{});
    }
}

// genkey makes a configured key file only of the kind configured there: a
// private key where the public one is configured, a public one where the
// private one is, or a union key onto either, is refused with nothing
// written.
TEST_F(OutputDoorCli, GenkeyNeverMakesAKeyWhereTheOtherKindIsConfigured) {
    const std::string pair = "[config]\nlinenum = 1\n[security]\nprivkeyfile = a_priv.key\npubkeyfile = a_pub.key\n";
    // A key-union configuration makes its one file under the first name.
    const std::string keyUnion = pair + "use_key_union = 1\nkeyfile = u.key\n";
    const struct {
        const std::string& config;
        const char* args;
        const char* onto;  // the configured key the new key would be
        const char* kind;  // what that key is configured as
    } cases[] = {
        {pair, "genkey a_pub.key x_pub.key", "a_pub.key", "public"},
        {pair, "genkey x_priv.key a_priv.key", "a_priv.key", "private"},
        {keyUnion, "genkey a_priv.key x.key", "a_priv.key", "private"},
        {keyUnion, "genkey a_pub.key x.key", "a_pub.key", "public"},
    };
    // None of the keys there, whatever a case before wrongly made: genkey
    // never writes over a key file, which would hide the next fault.
    const auto removeKeys = [&] {
        for (const char* key : {"a_priv.key", "a_pub.key", "x_priv.key", "x_pub.key", "x.key"}) fs::remove(File(key));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        removeKeys();
        tool.Write("config.ini", c.config);
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(std::string(" is the input ") + File(c.onto) + ", the configured " + c.kind +
                                " key: the new key never replaces it"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{});
    }
    // Each kind where it is configured: made.
    removeKeys();
    tool.Write("config.ini", pair);
    EXPECT_EQ(Run("genkey a_priv.key a_pub.key").status, 0);
    tool.Write("config.ini", keyUnion);
    EXPECT_EQ(Run("genkey u.key x.key").status, 0);
    for (const char* key : {"a_priv.key", "a_pub.key", "u.key"}) EXPECT_TRUE(fs::exists(File(key))) << key;
}

// The standalone eFuse program reads the tool folder's configuration as a
// load does: the images and keys it names are never its output, whatever
// name reaches them; nor are the tool's programs and libraries, loaded by it
// or not, nor, with no configuration there, the files a load takes by
// default.
TEST_F(OutputDoorCli, TheStandaloneEfuseProgramNeverWritesAFileTheConfigurationNames) {
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    fs::create_directory(File("OtpKit"));
    fs::copy_file(bin / "OtpKit" / "OtpBuilder", File("OtpKit/OtpBuilder"));
    // The shipped schema and sample, beside this component's folder.
    const fs::path samples = fs::path(BURN_TEST_DATA).parent_path().parent_path().parent_path() / "config";
    fs::copy_file(samples / "efuse_config.xsd", File("e.xsd"));
    fs::copy_file(samples / "efuse_config.xml", File("e.xml"));
    tool.Write("bootloader.bin", std::string(9000, 'b'));
    Configure("blpath = bootloader.bin\n", "");
    // A key the configuration names that is not made yet.
    std::string config = tool.Read("config.ini");
    config.insert(config.find("[security]\n") + 11, "privkeyfilebl = bl_priv.key\n");
    tool.Write("config.ini", config);
    fs::create_directory(File("sub"));
    const auto run = [&](const std::string& out) {
        return TestSupport::RunShell("cd '" + tool.Path() + "' && LD_LIBRARY_PATH='" + tool.Path() +
                                     "' ./OtpKit/OtpBuilder -s e.xsd -m e.xml -o " + out);
    };
    const struct {
        std::string out;
        std::function<void()> plant; // config.ini as the case has it
        std::string said;
    } cases[] = {
        {"system.bin", [] {}, " is the input "},
        {"./sub/../bootloader.bin", [] {}, " is the input "},
        {"k_priv.key", [] {}, " is the input "},
        {File("k_pub.key"), [] {}, " is the input "},
        {"bl_priv.key", [] {}, " is the input " + File("bl_priv.key") + ", the configured private key"},
        // While the configuration cannot be read whole, no output is clear of it.
        {"fuses.bin",
         [&] {
             fs::remove(File("config.ini"));
             TestSupport::MakeFifo(File("config.ini"));
         },
         " may be a file the configuration names: " + File("config.ini") + " is a FIFO"},
        {"fuses.bin",
         [&] {
             fs::remove(File("config.ini"));
             fs::create_directory(File("config.ini"));
         },
         " may be a file the configuration names: " + File("config.ini") + " is a folder"},
        // A library of the tool that this program does not load, and a
        // program of the tool: the tool's own all the same.
        {"libBurnCore.so", [] {}, " is a program or library of the tool "},
        {"BurnCore", [] {}, " is a program or library of the tool "},
        // No configuration: what a load takes by default is still the tool's.
        {"agentboot.bin", [&] { fs::remove(File("config.ini")); },
         " is the input " + File("agentboot.bin") + ", the image file of [agentboot]"},
        {"imagedata.json",
         [&] {
             fs::remove(File("config.ini"));
             tool.Write("imagedata.json", "{}");
         },
         " is the input " + File("imagedata.json") + ", the package's image-info file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        c.plant();
        fs::remove(File("logging_output.log"));
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        const auto r = run(c.out);
        EXPECT_EQ(r.status, 1) << r.output;
        const std::string said = "outfile " + c.out + c.said;
        const std::string log = fs::exists(File("logging_output.log")) ? tool.Read("logging_output.log") : "";
        EXPECT_TRUE(r.output.find(said) != std::string::npos || log.find(said) != std::string::npos)
            << r.output << log;
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
                  std::vector<std::string>{});
        fs::remove_all(File("config.ini"));
        tool.Write("config.ini", config);
    }
    const auto r = run("fuses.bin");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(File("fuses.bin")));
}

} // namespace
