// What a person at the line reads on the console (standard error, with the
// sample logging configuration): a good burn is calm, with no error-level
// line (its log file tells the levels) and no "error" or "fail" wording; a failed burn ends with one line
// that names the line, the port, the step and the code, and says what to do.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "CmdLineProgram.h"
#include "TestSupport/Files.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

using BurnCore::Testing::CmdLineProgram;

class CmdLineConsole : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        // BURN_TEST_DATA is <repo>/BurnCore/tests/data (the folder may not exist).
        const auto repo = std::filesystem::path(BURN_TEST_DATA).parent_path().parent_path().parent_path();
        const std::string conf = TestSupport::ReadString((repo / "config" / "logging.conf").string());
        ASSERT_FALSE(conf.empty());
        tool.Write("logging.conf", conf);
    }
    // Runs the program; answers its standard error, the console.
    std::string Console(const std::string& args, int& status) const {
        const std::string file = tool.Path("console.txt");
        status = TestSupport::RunShell("{ " + Command(args) + " 2>'" + file + "'; }").status;
        return tool.Read("console.txt");
    }
    static std::string LastLine(const std::string& text) {
        std::istringstream in(text);
        std::string last;
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) last = line;
        return last;
    }
};

TEST_F(CmdLineConsole, GoodBurnIsCalm) {
    TestSupport::SimBoardProcess board;
    ConfigureBoardLine(board.Port());
    int status = -1;
    const std::string console = Console("burn", status);
    ASSERT_EQ(status, 0) << console;
    EXPECT_NE(console.find("Burn OK!"), std::string::npos) << console;
    const std::regex alarming("error|fail", std::regex::icase);
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);)
        EXPECT_FALSE(std::regex_search(line, alarming)) << line;
    // The run's log file carries the level of every line the console showed.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tool.Path("logs"))) {
        ++files;
        std::istringstream log(TestSupport::ReadString(entry.path().string()));
        for (std::string line; std::getline(log, line);)
            EXPECT_FALSE(std::regex_search(line, std::regex(" (ERROR|CRITICAL) "))) << line;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(CmdLineConsole, FailedBurnEndsWithWhereWhatAndWhatToDo) {
    tool.Write("exit3.sh", "exit 3\n");
    TestSupport::SimBoardProcess silent({"--fault", "drop:preamble:*"});
    struct Case {
        const char* name;
        std::string port;
        std::string control; // [control] lines
        std::string closing; // the start of the last line
        std::string hint;
    };
    const Case cases[] = {
        {"no answer", silent.Port(), "externreset = dummy\nmax_preamble_cnt = 8\n", "burn failed: line 0, port " + silent.Port() + ", step ",
         "ret=0x70 (.*); the board does not answer: check its power .*boot mode.*reset way"},
        {"port cannot be opened", "/dev/ttyNOBOARD", "externreset = dummy\n",
         "burn failed: line 0, port /dev/ttyNOBOARD, step ", "ret=0x1010 .*; .*`BurnCore list_com`.*dialout"},
        {"external reset fails", silent.Port(), "externreset = sh exit3.sh\n",
         "burn failed: line 0, port " + silent.Port() + ", step ",
         "ret=0x2301 .*; the external reset command ended with status 3; run it .*by hand"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + c.port +
                                     "\n[bootloader]\nblloadskip = 1\n"
                                     "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                     "[control]\n" + c.control +
                                     "[storage_cfg]\nopt_storage_list = ap_flash\n");
        int status = -1;
        const std::string console = Console("burn", status);
        EXPECT_EQ(status, 1) << console;
        const std::string last = LastLine(console);
        EXPECT_NE(last.find(c.closing), std::string::npos) << last;
        EXPECT_TRUE(std::regex_search(last, std::regex(c.hint))) << last;
    }
}

} // namespace
