// Two lines of one host whose ports are two names of one device, each
// downloading its agent at once through do_main ("burnag" resets the board
// every time, where a burn resets it once per line) with an external reset
// command that logs its calls and holds until the test lets it go: the line
// that takes the device first resets and downloads; the other is refused
// naming its busy port while the first still holds in its reset, and never
// runs the command. Round after round.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "BurnCore/DoMain.h"
#include "FreshToolState.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/HeldCommand.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"
#include "setup/ToolState.h"

namespace {

class TwoLinesOnePort : public ::testing::Test {
protected:
    void SetUp() override { BurnCore::Testing::FreshToolState(); }
    void TearDown() override { BurnCore::ToolState::Instance().ResetForTests(); }

    static int BurnAgent(std::int64_t line) {
        SharedDefs::CmdArgs args;
        args.lineid = line;
        return BurnCore::do_main("burnag", args);
    }
    std::size_t Calls() const {
        std::ifstream in(dir.Path("resets.log"));
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture cap;
};

TEST_F(TwoLinesOnePort, ExactlyOneLineResetsAndConnectsTheOtherIsRefusedUntouched) {
    TestSupport::SimBoardProcess board;
    // The load refuses one name on two lines; two names of one device pass.
    const std::string names[2] = {dir.Path("port-a"), dir.Path("port-b")};
    for (const auto& name : names) std::filesystem::create_symlink(board.Port(), name);
    dir.Write("agentboot.bin", std::string(3000, 'a'));
    dir.Write("system.bin", std::string(20000, 's'));
    const std::string cfg = dir.Write(
        "config.ini", "[config]\nlinenum = 2\nline_0_com = " + names[0] + "\nline_1_com = " + names[1] +
                          "\n[agentboot]\nagpath = agentboot.bin\n[bootloader]\nblloadskip = 1\n"
                          "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                          "[control]\ndetect = 0\nexternreset = /bin/sh " + dir.Path("reset.sh") +
                          "\n[storage_cfg]\nopt_storage_list = ap_flash\n");
    ASSERT_EQ(BurnCore::Testing::LoadTopConfig(cfg), 0) << cap.Text();

    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        TestSupport::HeldCommand held(dir, "reset" + std::to_string(round));
        // The board's reset script finds it by its own port name.
        dir.Write("reset.sh", "echo \"$2\" >> '" + dir.Path("resets.log") + "'\n" + held.HoldLines() +
                                  "exec /bin/sh '" + BURN_EXTERNRESET_PATH + "' --portnum '" + board.Port() + "'\n");
        const std::size_t callsBefore = Calls();
        const auto cyclesBefore = board.Events("power-cycle").size();
        std::future<int> runs[2] = {std::async(std::launch::async, [] { return BurnAgent(0); }),
                                    std::async(std::launch::async, [] { return BurnAgent(1); })};

        ASSERT_TRUE(held.WaitStarted()) << cap.Text();
        int loser = -1;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (loser < 0 && Calls() - callsBefore < 2 && std::chrono::steady_clock::now() < bound) {
            for (int i = 0; i < 2; ++i)
                if (runs[i].wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) loser = i;
        }
        if (loser < 0) {
            held.Release();
            held.Release();
            FAIL() << "no line was refused; reset calls: " << Calls() - callsBefore << "\n" << cap.Text();
        }
        EXPECT_EQ(runs[loser].get(), SharedDefs::ComOpenFailErr) << cap.Text();
        EXPECT_TRUE(cap.Contains("could not open port " + names[loser] + ": port is busy")) << cap.Text();
        held.Release();
        EXPECT_EQ(runs[1 - loser].get(), 0) << cap.Text();
        EXPECT_EQ(Calls() - callsBefore, 1u) << "reset calls";
        EXPECT_EQ(board.Await("power-cycle", cyclesBefore + 1).size(), cyclesBefore + 1);
    }
    board.Stop();
    const auto violations = board.Violations();
    EXPECT_TRUE(violations.empty()) << violations.front().dump();
}

} // namespace
