// The simboard program's line as the host handles it: opening, closing and
// baud rates, the AT-command reset, the assist port, and the external reset
// script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BoardHarness.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/Files.h"
#include "TestSupport/Shell.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace SimBoardTest {
namespace {

using SharedDefs::Seconds;
using TestSupport::SimBoardProcess;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A read ends as soon as its bytes arrive; the timeout only bounds a board
// that never answers, so it is generous by default.
std::unique_ptr<SharedDefs::SerialPort> OpenPort(const std::string& name, int baud, double timeout = 5.0) {
    SharedDefs::SetSerialWarningHandler([](const std::string&) {});
    auto port = SharedDefs::MakeSerialPort(name, baud, Seconds(timeout));
    port->Open();
    port->FlushInput();
    return port;
}

// The events about the host's handling of the line, in order, as short texts.
std::vector<std::string> LineStory(const SimBoardProcess& board) {
    std::vector<std::string> out;
    for (const auto& e : board.Events()) {
        const std::string name = e["event"];
        if (name == "port-open" || name == "port-close" || name == "at-reset" || name == "power-cycle")
            out.push_back(name);
        else if (name == "baud")
            out.push_back("baud " + std::to_string(e["baud"].get<int>()));
        else if (name == "violation")
            out.push_back(e["kind"].get<std::string>() + " " + std::to_string(e.value("baud", 0)));
    }
    return out;
}

TEST(ProgramLine, SeesOpensClosesAndRatesAndRefusesTheWrongRate) {
    SimBoardProcess board({"--line-baud", "115200"});
    const Bytes pair = Hex("00D3022B00D3022B");
    {
        auto port = OpenPort(board.Port(), 9600, 0.2);
        port->Write(pair);
        EXPECT_EQ(port->Read(4), Bytes{});
        port->SetBaudRate(115200);
        port->SetTimeout(Seconds(5));
        port->Write(pair);
        EXPECT_EQ(port->Read(4), Hex("00D3022B"));
    }
    ASSERT_TRUE(board.WaitFor("port-close"));
    {
        auto port = OpenPort(board.Port(), 115200);
        ASSERT_TRUE(board.WaitFor("baud", 3));
    }
    ASSERT_TRUE(board.WaitFor("port-close", 2));
    EXPECT_EQ(LineStory(board), (std::vector<std::string>{"port-open", "baud 9600", "wrong-baud 9600", "baud 115200",
                                                          "port-close", "port-open", "baud 115200", "port-close"}));
}

TEST(ProgramLine, AnswersTheAtResetAtItsRateThenBootsAtTheLineRate) {
    const std::string at = "at+tqrst=delay,200\r\nat+tqrst=delay,200\r\n";
    // The boot time only has to outlast the host's reopening after the reset;
    // the reads below end when the bytes arrive.
    SimBoardProcess board({"--detect", "--boot-ms", "1500", "--line-baud", "115200", "--atbaud", "9600", "--at-command",
                           "at+tqrst=delay,200\\r\\nat+tqrst=delay,200\\r\\n", "--at-reply", "OK\\r\\n"});
    ASSERT_TRUE(board.WaitFor("banner"));
    {
        auto port = OpenPort(board.Port(), 9600);
        port->Write(Text(at));
        EXPECT_EQ(port->Read(4), Text("OK\r\n"));
    }
    auto port = OpenPort(board.Port(), 115200);
    EXPECT_EQ(port->Read(20), DetectBanner());
    // The rate of the reopened port is logged once it settles, maybe after
    // the banner: the story is read when that last event of it is there.
    ASSERT_TRUE(board.WaitFor("baud", 2));
    const auto resets = board.Events("at-reset");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0]["text"], at);
    EXPECT_EQ(LineStory(board), (std::vector<std::string>{"port-open", "baud 9600", "at-reset", "power-cycle",
                                                          "port-close", "port-open", "baud 115200"}));
}

TEST(ProgramLine, AssistPortAnswersOnItsOwnLine) {
    TestSupport::TempDir dir;
    const std::string assistLink = dir.Path("assist port");
    SimBoardProcess board({"--assist-link", assistLink, "--assist-reply", "+DLBOOT\\r\\n"});
    ASSERT_TRUE(std::filesystem::is_symlink(assistLink));
    {
        auto assist = OpenPort(assistLink, 57600);
        assist->Write(Text("AT+DLBOOT=1\r\n"));
        EXPECT_EQ(assist->Read(9), Text("+DLBOOT\r\n"));
    }
    auto main = OpenPort(board.Port(), 115200);
    main->Write(Hex("00D3022B00D3022B"));
    EXPECT_EQ(main->Read(4), Hex("00D3022B"));

    const auto commands = board.Await("assist");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["text"], "AT+DLBOOT=1\r\n");
    EXPECT_EQ(commands[0]["baud"], 57600);
    EXPECT_EQ(board.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(assistLink)));
}

// The script as the tool runs it: the configured command line, then the
// port and configuration path quoted for the shell.
int RunScript(const std::string& args) {
    return TestSupport::RunShell("'" + std::string(BURN_EXTERNRESET_PATH) + "' " + args).status;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(ProgramLine, ExternalResetScriptPowerCyclesTheBoardOfItsPort) {
    SimBoardProcess board({}, "board port");
    const std::string pidFile = board.Port() + ".pid";
    ASSERT_TRUE(std::filesystem::exists(pidFile));
    TestSupport::TempDir dir;
    const std::string log = dir.Path("reset args.txt");
    const std::string cfg = dir.Path("my config.ini");

    EXPECT_EQ(RunScript("--log '" + log + "' --portnum '" + board.Port() + "' --cfgfile '" + cfg + "'"), 0);
    EXPECT_TRUE(board.WaitFor("power-cycle"));
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"--log", log, "--portnum", board.Port(), "--cfgfile", cfg}));

    EXPECT_EQ(RunScript("--exit 5 --portnum '" + board.Port() + "'"), 5);
    EXPECT_EQ(RunScript("--portnum '" + dir.Path("no board") + "'"), 3);
    EXPECT_EQ(RunScript("--portnum"), 2);
    EXPECT_EQ(board.Events("power-cycle").size(), 1u);

    EXPECT_EQ(board.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(pidFile));
}

} // namespace
} // namespace SimBoardTest
