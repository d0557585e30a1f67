// A file that is missing is named with the folder a relative name of it was
// looked up from and the rule for that file: a name given to the command
// starts at the current folder, a name in config.ini at that file's folder
// (a subfolder's configuration at that subfolder, "../" included), the agent
// at the tool folder where tool_basedir says so. Each row runs the program
// from a folder other than the tool folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CmdLineProgram.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

class RelativePathHintsCli : public CmdLineProgram {
protected:
    // The program run with another folder as its current folder.
    TestSupport::ShellRun RunFrom(const std::string& folder, const std::string& args) const {
        return TestSupport::RunShell("cd '" + folder + "' && LD_LIBRARY_PATH='" + tool.Path() + "' exec '" +
                                     tool.Path("BurnCore") + "' " + args);
    }

    TestSupport::TempDir elsewhere;
};

TEST_F(RelativePathHintsCli, EachMissingFileNamesWhereItWasLookedFor) {
    TestSupport::SimBoardProcess board;
    const std::string here = fs::canonical(elsewhere.Path()).string();
    const std::string cfgDir = fs::canonical(tool.Path()).string();
    const std::string lineConfig = "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                   "\n[control]\nexternreset = dummy\n"
                                   "[bootloader]\nblloadskip = 1\n[storage_cfg]\nopt_storage_list = ap_flash\n";
    tool.Write("agentboot.bin", std::string(3000, 'a'));
    tool.Write("efuse_config.bin", std::string(148, '\0'));
    struct Row {
        const char* name;
        std::string config; // the tool folder's config.ini
        std::string args;
        std::string says;   // the refusal, with the folder where that tells
        std::string hint;   // the closing line's hint
        std::string cfgName = "config.ini"; // where in the tool folder the configuration goes
    };
    const std::string subCfg = tool.Path("sub/alt.ini");
    const Row rows[] = {
        // Beside config.ini, but a name given to the command starts at the
        // current folder: config.ini's folder is not where it was looked for.
        {"eFuse image given to efuseburn", lineConfig, "efuseburn efuse_config.bin",
         "input check: eFuse image: efuse_config.bin does not exist",
         "check the path: a relative name given to the command is looked up from the current folder " + here +
             " (not from config.ini's folder)"},
        {"key file given to genkeycsrc", lineConfig, "genkeycsrc --input nothere.key",
         "GetPubkey from keyfile:nothere.key failed (looked up from the current folder " + here + ")",
         "check the path: a relative name given to the command is looked up from the current folder " + here +
             " (not from config.ini's folder)"},
        {"configuration named by --cfgfile", lineConfig, "--cfgfile config.ini genimghd system",
         "cfgfile(config.ini) not exist (looked up from the current folder " + here + ")",
         "check the path: a relative name given to the command is looked up from the current folder " + here},
        // A name in config.ini starts at its folder, whatever the current one.
        {"image named in config.ini", lineConfig + "[system]\nsyspath = sub/system.bin\nburnaddr = 0x840000\n",
         "--cfgfile '" + tool.Path("config.ini") + "' burn",
         "image check: system image: " + cfgDir + "/sub/system.bin does not exist",
         "check the path: relative paths in config.ini are looked up from its folder " + cfgDir},
        // A configuration in a subfolder: its names start there, also those
        // that lead out of it, and the agent's unless tool_basedir is 1.
        // genimghd reads the body the load joined: the folder is the load's.
        {"body genimghd makes a header for", lineConfig + "[system]\nsyspath = sub/system.bin\n",
         "--cfgfile '" + subCfg + "' genimghd system",
         "genimghd failed, src bin body path: " + cfgDir + "/sub/sub/system.bin does not exist",
         "check the path: relative paths in config.ini are looked up from its folder " + cfgDir + "/sub",
         "sub/alt.ini"},
        {"image named with ../ in a subfolder's configuration",
         lineConfig + "[system]\nsyspath = ../nothere.bin\nburnaddr = 0x840000\n", "--cfgfile '" + subCfg + "' burn",
         "image check: system image: " + cfgDir + "/nothere.bin does not exist",
         "check the path: relative paths in config.ini are looked up from its folder " + cfgDir + "/sub", "sub/alt.ini"},
        {"agent named with ../ in a subfolder's configuration",
         lineConfig + "[agentboot]\nagpath = ../nothere_ag.bin\n", "--cfgfile '" + subCfg + "' burn",
         "image check: agentboot image: " + cfgDir + "/nothere_ag.bin does not exist",
         "check the path: relative paths in config.ini are looked up from its folder " + cfgDir + "/sub", "sub/alt.ini"},
        {"agent looked up from the tool folder by tool_basedir",
         lineConfig + "[agentboot]\nagpath = nothere_ag.bin\ntool_basedir = 1\n", "--cfgfile '" + subCfg + "' burn",
         "image check: agentboot image: " + cfgDir + "/nothere_ag.bin does not exist",
         "check the path: this file is looked up from the tool folder " + cfgDir, "sub/alt.ini"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tool.Write(row.cfgName, row.config);
        board.PowerCycle();
        const auto r = RunFrom(here, row.args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(row.says), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(row.hint), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("relative paths in config.ini start at its folder"), std::string::npos)
            << r.output;
    }
    board.Stop();
    EXPECT_TRUE(board.Events("command").empty()) << "a refused command reached the board";
}

} // namespace
