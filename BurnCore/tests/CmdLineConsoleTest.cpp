// What a person at the line reads on the console (standard error, with the
// sample logging configuration): a good burn is calm, with no error-level
// line (its log file tells the levels) and no "error" or "fail" wording; a
// failed device command, whatever its step, ends with one line that names
// the line, the port, the step and the code, says what to do in words that
// agree with the cause, and stands once on the console and once in the log.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "CmdLineProgram.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/Files.h"
#include "TestSupport/PtyPair.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

using BurnCore::Testing::CmdLineProgram;

// Fixture that adds the repository's sample logging configuration to the tool folder that
// CmdLineProgram prepares. It captures standard error on its own, so the console can be judged
// apart from standard output, and it collects and clears each run's log.
class CmdLineConsole : public CmdLineProgram {
protected:
    void SetUp() override {
        // The base SetUp runs first because it fills the tool folder (program, libraries,
        // config.ini, system.bin) that this fixture writes beside.
        CmdLineProgram::SetUp();
        // BURN_TEST_DATA is <repo>/BurnCore/tests/data (the folder may not exist).
        const auto repo = std::filesystem::path(BURN_TEST_DATA).parent_path().parent_path().parent_path();
        // Three parent_path steps climb from data to tests, to BurnCore, to the repository root.
        // For example, /src/r/BurnCore/tests/data becomes /src/r, and the sample is read from
        // /src/r/config/logging.conf.
        const std::string conf = TestSupport::ReadString((repo / "config" / "logging.conf").string());
        // The tests judge the console by this sample's handlers and format, so an empty read stops
        // the fixture here.
        ASSERT_FALSE(conf.empty());
        // The program reads logging.conf from its own folder, so the copy placed here governs
        // every run in these tests.
        tool.Write("logging.conf", conf);
    }
    // Runs the program; answers its standard error, the console.
    std::string Console(const std::string& args, int& status) const {
        const std::string file = tool.Path("console.txt");
        // The braces make the 2> redirection cover the whole command, including its cd. Only
        // standard error lands in console.txt. The shell creates that file before the command
        // starts, so a run that prints nothing still leaves an empty file to read.
        status = TestSupport::RunShell("{ " + Command(args) + " 2>'" + file + "'; }").status;
        return tool.Read("console.txt");
    }
    // The run's one log file, removed so that the next run's stands alone.
    std::string TakeLog() const {
        // Every file under logs/ is concatenated. The run must have made that folder, or the
        // directory_iterator throws.
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(tool.Path("logs")))
            text += TestSupport::ReadString(entry.path().string());
        // The folder is removed so the next case's Count over the log sees only that case's run.
        std::filesystem::remove_all(tool.Path("logs"));
        return text;
    }
    static std::size_t Count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        // The search restarts one character past each hit, so overlapping hits are counted: "aa"
        // occurs 3 times in "aaaa".
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    // This hides the base class's LastLine inside this fixture. It skips blank lines anywhere, so
    // "a\n\nb\n\n" gives "b", and text with no non-empty line gives "".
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
    // A failed run would make the wording checks below meaningless, so the status is asserted
    // first.
    ASSERT_EQ(status, 0) << console;
    EXPECT_NE(console.find("Burn OK!"), std::string::npos) << console;
    // Matching is case-insensitive and on substrings, so "Error", "FAILED" and "failsafe" all
    // count as alarming.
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
    // Exactly one log file per run; a second file for the same run fails this check.
    EXPECT_EQ(files, 1);
}

TEST_F(CmdLineConsole, FailedBurnEndsWithWhereWhatAndWhatToDo) {
    // The third case runs this script as its external reset, so the hint must report status 3.
    tool.Write("exit3.sh", "exit 3\n");
    // This board drops every preamble answer, so a line pointed at it never connects.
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
         "burn failed: line 0, port /dev/ttyNOBOARD, step ",
         "ret=0x1010 \\(could not open port /dev/ttyNOBOARD: .*\\); the port is not there: .*`BurnCore list_com`"},
        {"external reset fails", silent.Port(), "externreset = sh exit3.sh\n",
         "burn failed: line 0, port " + silent.Port() + ", step ",
         "ret=0x2301 .*; the external reset command ended with status 3; run it .*by hand"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The agent image is rewritten before each case so every run starts from the same files.
        tool.Write("agentboot.bin", std::string(3000, 'a'));
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + c.port +
                                     "\n[bootloader]\nblloadskip = 1\n"
                                     "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                     "[control]\n" + c.control +
                                     "[storage_cfg]\nopt_storage_list = ap_flash\n");
        int status = -1;
        const std::string console = Console("burn", status);
        // Each case fails at a different step, yet all must exit with status 1.
        EXPECT_EQ(status, 1) << console;
        const std::string last = LastLine(console);
        // closing is a plain substring, while hint below is a regex. That is why the hint's
        // literal parentheses are escaped.
        EXPECT_NE(last.find(c.closing), std::string::npos) << last;
        EXPECT_TRUE(std::regex_search(last, std::regex(c.hint))) << last;
    }
}

} // namespace

namespace {

// Each failed command: its closing line is the console's last, stands once
// there and once in the log, and its text and hint agree with the cause.
TEST_F(CmdLineConsole, EveryFailedDeviceCommandEndsOnceWithAClosingLineThatAgreesWithTheCause) {
    // The silent board serves the no-answer cases; the answering board serves cases refused before
    // any device work.
    TestSupport::SimBoardProcess silent({"--fault", "drop:preamble:*"});
    TestSupport::SimBoardProcess board;
    // A folder and a FIFO named as images, for the image check to refuse by file kind.
    std::filesystem::create_directory(File("folder.bin"));
    TestSupport::MakeFifo(File("fifo.bin"));
    tool.Write("agentboot.bin", std::string(3000, 'a'));
    const auto config = [](const std::string& port, const std::string& syspath, const std::string& control) {
        return "[config]\nlinenum = 2\nline_0_com = " + port +
               "\n[bootloader]\nblloadskip = 1\n[system]\nsyspath = " + syspath +
               "\nburnaddr = 0x840000\n[control]\n" + control + "[storage_cfg]\nopt_storage_list = ap_flash\n";
    };
    // This is the control block for every case but the pin reset, whose empty [control] leaves the
    // reset to the port's modem lines.
    const std::string dummy = "externreset = dummy\nmax_preamble_cnt = 8\n";
    // A port another program holds, by the lock a run of the tool takes too.
    TestSupport::PtyPair held;
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    // O_CLOEXEC keeps spawned runs from inheriting the descriptor, and with it this lock.
    const int holder = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // An exclusive flock held until the close after the loop, so the held-port case finds the port
    // busy.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    struct Case {
        const char* name;
        std::string config;
        std::string args;
        std::string closing; // the closing line up to its code
        std::string says;    // its text and hint
        const char* never;   // words it must not hold
    };
    const Case cases[] = {
        {"burnag, no answer", config(silent.Port(), "system.bin", dummy), "burnag",
         "burnag failed: line 0, port " + silent.Port() + ", step agent download, ret=0x", "; the board does not answer",
         "finished"},
        {"flasherase, no answer", config(silent.Port(), "system.bin", dummy), "flasherase 800000 10000",
         "FlashErase failed: line 0, port " + silent.Port() + ", step connect, ret=0x", "; the board does not answer",
         "finished"},
        {"a negative line number", config(board.Port(), "system.bin", dummy), "--lineid=-1 burn",
         "burn failed: line -1, step line check, ret=0x2002",
         " \\(line -1 is not one of lines 0 to 1, linenum = 2\\); name a line from 0 to 1 with --lineid",
         "too large"},
        {"a line without a port", config(board.Port(), "system.bin", dummy), "--lineid 1 burn",
         "burn failed: line 1, step line check, ret=0x2002",
         " \\(line 1 has no port: line_1_com is not configured\\); set line_1_com under \\[config\\]",
         "port COM1"},
        {"a folder as the image", config(board.Port(), "folder.bin", dummy), "burn",
         "burn failed: line 0, port " + board.Port() + ", step image check, ret=0x1001",
         " \\(.*/folder.bin is a folder\\); name the file itself, not a folder", "file check error"},
        {"a FIFO as the image", config(board.Port(), "fifo.bin", dummy), "burnone system",
         "burnone failed: line 0, port " + board.Port() + ", step image check, ret=0x1001",
         " \\(.*/fifo.bin is a FIFO\\); name a regular file", "file check error"},
        {"a read-back file naming an input", config(board.Port(), "system.bin", dummy),
         "--cfgfile line0_cfg.ini efuseread --efuserbf cfg.ini",
         "EfuseRead failed: line 0, port " + board.Port() + ", step input check, ret=0x2 ",
         "\\(.*line0_cfg.ini is the (input|configuration in use) .*line0_cfg.ini: the read-back file never "
         "replaces it\\); name another file", "file not exist"},
        {"an erase outside the flash windows", config(board.Port(), "system.bin", dummy), "flasherase 100000 1000",
         "FlashErase failed: line 0, port " + board.Port() + ", step input check, ret=0x2 ",
         "\\(flash erase of 0x1000 bytes at 0x100000 does not lie within one flash window .*\\); give a logical "
         "address and a length",
         "parameter error"},
        // No reset runs (dummy): the connection's own open finds the port busy.
        {"a port another program holds", config(held.SlavePath(), "system.bin", dummy), "burn",
         "burn failed: line 0, port " + held.SlavePath() + ", step port open, ret=0x1010",
         " \\(could not open port " + held.SlavePath() + ": port is busy\\); another run or program holds the port",
         "com open fail"},
        {"a pin reset on a pseudo-terminal", config(board.Port(), "system.bin", ""), "burn",
         "burn failed: line 0, port " + board.Port() + ", step board reset, ret=0x1010",
         " \\(port " + board.Port() + " has no modem lines to reset the board with\\); reset the board another way",
         "cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool.Write("config.ini", c.config);
        // The same text is also written as line0_cfg.ini, which the read-back case passes as
        // --cfgfile and names again as the output file.
        tool.Write("line0_cfg.ini", c.config);
        // The board is power-cycled so each case meets a freshly started board, whatever the
        // previous run left.
        board.PowerCycle();
        int status = -1;
        const std::string console = Console(c.args, status);
        // The log is taken right after the run, so it holds this case's lines alone.
        const std::string log = TakeLog();
        EXPECT_EQ(status, 1) << console;
        const std::string last = LastLine(console);
        EXPECT_NE(last.find(c.closing), std::string::npos) << last;
        EXPECT_TRUE(std::regex_search(last, std::regex(c.says))) << last;
        // never is a plain substring that must not appear anywhere in the closing line.
        EXPECT_EQ(last.find(c.never), std::string::npos) << last;
        // Both counts must be exactly one: the closing line is neither missing nor repeated on the
        // console or in the log.
        EXPECT_EQ(Count(console, c.closing), 1u) << console;
        EXPECT_EQ(Count(log, c.closing), 1u) << log;
    }
    ::close(holder);
    // The board is stopped before its events are read. An empty "burned" list shows no case wrote
    // an image to the board.
    board.Stop();
    EXPECT_TRUE(board.Events("burned").empty());
}

// list_com loads the configuration without touching a board, which is enough to show the reset
// warning or its absence.
TEST_F(CmdLineConsole, OnlyAnExternalResetThatRunsACommandIsWarnedAbout) {
    const struct {
        const char* externreset;
        bool warned;
    } cases[] = {{"dummy", false}, {"sh reset.sh", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.externreset);
        tool.Write("config.ini", std::string("[config]\nlinenum = 1\n[control]\nexternreset = ") + c.externreset +
                                     "\n[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                     "[storage_cfg]\nopt_storage_list = ap_flash\n");
        int status = -1;
        const std::string console = Console("list_com", status);
        EXPECT_EQ(status, 0) << console;
        // Comparing presence to the expectation checks both ways: no warning for dummy, and a
        // warning for a shell command.
        EXPECT_EQ(console.find("shell command") != std::string::npos, c.warned) << console;
    }
}

} // namespace
