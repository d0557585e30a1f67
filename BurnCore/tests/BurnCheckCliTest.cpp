// What a burn checks before its first byte, through the command line and the
// simulated board: a misspelt image, a FIFO or a folder in an image's place,
// flash-specific lists that route the CP system image nowhere, an image on an
// external storage that is not configured and a missing agent are refused
// with the file, list or storage named and the board's port never opened; a
// skipped CP system image without a file is left out of a good burn. A skip
// or forbid flag that cannot be read, a key file the header signing cannot
// use, an empty image or agent, an image running past the end of its flash
// window, an eFuse image of the wrong size and a flash erase outside the
// flash windows are refused before the board is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "CmdLineProgram.h"
#include "PortOpens.h"
#include "SharedDefs/StrFormat.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;
using BurnCore::Testing::PortOpens;

// Lines added to the sections BurnCheckCli::Configure writes itself.
struct More {
    std::string agentboot = {}, bootloader = {}, control = {};
};

class BurnCheckCli : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("bootloader.bin", std::string(9000, 'b'));
        tool.Write("flex.bin", std::string(2000, 'f'));
    }
    // One line on the board: the agent and the bootloader in the AP flash,
    // then the sections given.
    void Configure(const std::string& sections, const std::string& agent = "agentboot.bin", const More& more = {}) {
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                     "\n[agentboot]\ntool_basedir = 0\nagpath = " + agent + "\n" + more.agentboot +
                                     "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n" +
                                     more.bootloader + "[control]\nexternreset = dummy\n" + more.control +
                                     sections);
    }
    // Nothing reached the board: no port open (so no reset), no agent, no
    // image, nothing erased.
    void ExpectBoardUntouched() {
        board.Stop();
        for (const char* event : {"port-open", "landed", "burned", "erased"})
            EXPECT_TRUE(board.Events(event).empty()) << event;
    }
    static std::size_t At(const TestSupport::ShellRun& r, const std::string& text) { return r.output.find(text); }

    TestSupport::SimBoardProcess board;
};

TEST_F(BurnCheckCli, ARefusedBurnNamesTheCauseAndSendsNothing) {
    fs::create_directory(File("folder.bin"));
    TestSupport::MakeFifo(File("fifo.bin"));
    const std::string ap = "[storage_cfg]\nopt_storage_list = ap_flash\n";
    const std::string system = "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n";
    struct Case {
        const char* name;
        std::string sections;
        std::string agent;
        const char* command;
        const char* code;
        std::string says;
    };
    const Case cases[] = {
        {"misspelt syspath", "[system]\nsyspath = sytem.bin\nburnaddr = 0x840000\n" + ap, "agentboot.bin", "burn", "0x00001000",
         "image check: system image: " + File("sytem.bin") + " does not exist"},
        {"mistyped image key", "[system]\nsypath = system.bin\nburnaddr = 0x840000\n" + ap, "agentboot.bin", "burn",
         "0x00001000",
         "image check: system image: no file is configured: [system] has no syspath (sypath stands there: a typo?)"},
        {"a FIFO as the image", "[system]\nsyspath = fifo.bin\nburnaddr = 0x840000\n" + ap, "agentboot.bin",
         "burnone system", "0x00001001", File("fifo.bin") + " is a FIFO"},
        {"a folder as the image", "[system]\nsyspath = folder.bin\nburnaddr = 0x840000\n" + ap, "agentboot.bin",
         "burn", "0x00001001", File("folder.bin") + " is a folder"},
        // Loads, but routes the CP system image nowhere.
        {"CP system listed twice",
         system + "[cp_system]\ncp_syspath = flex.bin\nburnaddr = 0x8800000\n"
                  "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_spec_images = cp_system cp_system\n",
         "agentboot.bin", "burn", "0x00000002", "image check: cp_system is to be burned but goes to no flash"},
        {"an external storage not configured",
         system + ap + "[flexfile0]\nfilepath = flex.bin\nburnaddr = 0x1000\nstorage_type = EFX\n",
         "agentboot.bin", "burnone flexfile0", "0x0000003f", "storage \"EFX\" is neither a flash nor an external storage"},
        {"no agent", system + ap, "nosuch.bin", "burnag", "0x00001000",
         "agentboot image: " + File("nosuch.bin") + " does not exist"},
    };
    PortOpens opens(board.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.sections, c.agent);
        const auto r = Run(c.command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(At(r, c.says), std::string::npos) << r.output;
        EXPECT_NE(At(r, "step image check, ret="), std::string::npos) << r.output;
        // The closing line names the line, the step and the code.
        const auto code = std::stoul(c.code, nullptr, 16);
        EXPECT_NE(At(r, SharedDefs::StrFormat("failed: line 0, port %s, step image check, ret=0x%lx", board.Port().c_str(), code)),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(opens.Count(), 0) << "the board's port was opened";
    }
    board.Stop();
    EXPECT_TRUE(board.Events("landed").empty());
    EXPECT_TRUE(board.Events("burned").empty());
}

TEST_F(BurnCheckCli, ASkippedCpSystemImageWithoutAFileIsLeftOut) {
    Configure("[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
              "[cp_system]\ncp_syspath =\ncp_sysloadskip = 1\nburnaddr = 0x8800000\n"
              "[storage_cfg]\nopt_storage_list = ap_flash cp_flash\n");
    auto r = Run("burn");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(At(r, "Burn OK!"), std::string::npos) << r.output;
    board.PowerCycle();
    r = Run("burnone cp_system");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(At(r, "TryDownload skip"), std::string::npos) << r.output;

    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    EXPECT_TRUE(SystemBurned(board));
    const auto flash = board.Region("ap_flash");
    ASSERT_GE(flash.size(), 9000u);
    EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 9000, [](std::uint8_t b) { return b == 'b'; }));
    EXPECT_TRUE(board.Region("cp_flash").empty());
}

// Each slip is refused before the board is touched, naming the key or the
// file and what is wrong with it.
TEST_F(BurnCheckCli, SlipsAreRefusedBeforeTheBoardIsTouched) {
    ASSERT_EQ(Run("genkey priv.key pub.key").status, 0);
    tool.Write("garbage.key", "not a key\n");
    tool.Write("empty.bin", "");
    tool.Write("efuse0.bin", "");
    tool.Write("efuse147.bin", std::string(147, '\0'));
    const std::string system = "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n";
    const std::string ap = "[storage_cfg]\nopt_storage_list = ap_flash\n";
    const auto unreadable = [](const char* section, const char* key, const char* text) {
        return std::string("invalid config, section[") + section + "] option[" + key + "] value \"" + text +
               "\" is not a decimal integer";
    };
    // A refused value is the closing line's cause, with what to write instead.
    const auto closing = [&](const char* section, const char* key, const char* text) {
        return "command line finished, ret=0x00000002 (" + unreadable(section, key, text) + "); write [" + section +
               "] " + key + " as a decimal integer";
    };
    struct Case {
        const char* name;
        std::string sections;
        More more;
        const char* command;
        std::vector<std::string> says;
        std::string agent = "agentboot.bin";
    };
    const Case cases[] = {
        {"blloadskip yes", system + ap, {.bootloader = "blloadskip = yes\n"}, "burn",
         {unreadable("bootloader", "blloadskip", "yes"), closing("bootloader", "blloadskip", "yes")}},
        {"sysloadskip yes", system + "sysloadskip = yes\n" + ap, {}, "burnone system",
         {unreadable("system", "sysloadskip", "yes"), closing("system", "sysloadskip", "yes")}},
        {"cp_sysloadskip y",
         system + "[cp_system]\ncp_syspath = flex.bin\ncp_sysloadskip = y\nburnaddr = 0x8800000\n" + ap, {},
         "burn", {unreadable("cp_system", "cp_sysloadskip", "y"), closing("cp_system", "cp_sysloadskip", "y")}},
        {"agloadskip yes", system + ap, {.agentboot = "agloadskip = yes\n"}, "burnag",
         {unreadable("agentboot", "agloadskip", "yes"), closing("agentboot", "agloadskip", "yes")}},
        {"forbid_burn_imgbl1 on", system + ap,
         {.bootloader = "blloadskip = 1\n", .control = "bl1_sec_dld_support = 1\nforbid_burn_imgbl1 = on\n"},
         "burn", {unreadable("control", "forbid_burn_imgbl1", "on"), closing("control", "forbid_burn_imgbl1", "on")}},
        {"privkeyfile missing", system + ap + "[security]\nprivkeyfile = nosuch.key\npubkeyfile = pub.key\n", {},
         "burn",
         {File("nosuch.key") + " (privkeyfile) does not exist",
          "image check: system image: its header cannot be signed with the configured key files"}},
        {"privkeyfile not a key", system + ap + "[security]\nprivkeyfile = garbage.key\npubkeyfile = pub.key\n",
         {}, "burnone system",
         {"genimghd sys key file " + File("garbage.key"), "cannot be used",
          "image check: system image: its header cannot be signed"}},
        {"privkeyfilebl missing", system + ap + "[security]\nprivkeyfilebl = nosuch.key\npubkeyfilebl = pub.key\n",
         {}, "burn",
         {File("nosuch.key") + " (privkeyfilebl) does not exist",
          "image check: bootloader image: its header cannot be signed"}},
        {"empty system image", "[system]\nsyspath = empty.bin\nburnaddr = 0x840000\n" + ap, {}, "burn",
         {"image check: system image " + File("empty.bin") + " is empty"}},
        {"empty agent", system + ap, {}, "burnag", {"image check: agentboot image " + File("empty.bin") + " is empty"},
         "empty.bin"},
        {"system image past the end of the AP flash", "[system]\nsyspath = system.bin\nburnaddr = 0xbff000\n" + ap,
         {}, "burn",
         {"image check: system image at burn address 0xbff000, 5000 bytes, runs past the end of the AP flash window "
          "0x800000-0xc00000",
          "give [system] a burnaddr from 0x800000 to 0xbfec78, so that the image ends inside the window, or check "
          "ap_flash_size under [storage_cfg]"}},
        {"empty eFuse image", system + ap, {}, "efuseburn efuse0.bin",
         {"input check: eFuse image efuse0.bin holds 0 bytes, an eFuse image holds 148"}},
        {"eFuse image one byte short", system + ap, {}, "efuseburn efuse147.bin",
         {"input check: eFuse image efuse147.bin holds 147 bytes, an eFuse image holds 148"}},
        {"erase past the end of the AP flash", system + ap, {}, "flasherase bff000 2000",
         {"input check: flash erase of 0x2000 bytes at 0xbff000 does not lie within one flash window"}},
        {"erase outside every flash", system + ap, {}, "flasherase 100000 1000",
         {"input check: flash erase of 0x1000 bytes at 0x100000 does not lie within one flash window"}},
    };
    PortOpens opens(board.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.sections, c.agent, c.more);
        const auto r = Run(c.command);
        EXPECT_NE(r.status, 0) << r.output;
        for (const auto& text : c.says) EXPECT_NE(At(r, text), std::string::npos) << text << "\n" << r.output;
        EXPECT_EQ(opens.Count(), 0) << "the board's port was opened";
    }
    ExpectBoardUntouched();
}

// The checks pass what the board takes: a whole burn, one with the
// bootloader skipped, one signed with good keys, and an erase inside the
// AP flash.
TEST_F(BurnCheckCli, WhatTheBoardTakesStillGoesThrough) {
    ASSERT_EQ(Run("genkey priv.key pub.key").status, 0);
    const std::string system = "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n";
    const std::string ap = "[storage_cfg]\nopt_storage_list = ap_flash\n";
    const struct {
        const char* name;
        std::string sections;
        More more;
        const char* command;
        const char* says;
    } cases[] = {
        {"whole burn", system + ap, {}, "burn", "Burn OK!"},
        {"bootloader skipped", system + ap, {.bootloader = "blloadskip = 1\n"}, "burn", "Burn OK!"},
        {"signed", system + ap + "[security]\nprivkeyfile = priv.key\npubkeyfile = pub.key\n", {}, "burn",
         "Burn OK!"},
        {"erase inside the AP flash", system + ap, {}, "flasherase 900000 1000", "flasherase finish"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board.PowerCycle();
        Configure(c.sections, "agentboot.bin", c.more);
        const auto r = Run(c.command);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(At(r, c.says), std::string::npos) << r.output;
    }
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    EXPECT_TRUE(SystemBurned(board));
    EXPECT_EQ(board.Await("burned", 2 + 1 + 2).size(), 2u + 1u + 2u);
    EXPECT_EQ(board.Await("erased").size(), 1u);
}

} // namespace
