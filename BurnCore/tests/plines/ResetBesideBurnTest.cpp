// A line whose external reset command runs for a long time never disturbs
// another line: while line A's command holds, line B (whose port was open
// when A's command started) burns twice in a row through do_main, and then
// A ends its burn too. Both boards hold the images.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "BurnCore/DoMain.h"
#include "FreshToolState.h"
#include "TestSupport/Files.h"
#include "TestSupport/HeldCommand.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"
#include "setup/ToolState.h"

namespace {

constexpr std::int64_t kHeldLine = 10, kBurningLine = 11;
constexpr std::uint32_t kApBase = 0x800000, kSysAddr = 0x840000;

class ResetBesideBurn : public ::testing::Test {
protected:
    void SetUp() override { BurnCore::Testing::FreshToolState(); }
    void TearDown() override {
        held.Release();
        BurnCore::ToolState::Instance().ResetForTests();
    }

    int Burn(std::int64_t line) {
        SharedDefs::CmdArgs args;
        args.lineid = line;
        return BurnCore::do_main("burn", args);
    }
    bool HoldsSystem(const TestSupport::SimBoardProcess& board) const {
        const std::string flash = TestSupport::ReadString(board.DumpDir() + "/ap_flash.bin");
        return flash.size() >= kSysAddr - kApBase + sys.size() && flash.substr(kSysAddr - kApBase, sys.size()) == sys;
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture cap;
    TestSupport::HeldCommand held{dir, "reset-a"};
    const std::string sys = std::string(20000, 's');
};

TEST_F(ResetBesideBurn, ALongExternalResetKeepsNoOtherLinesPort) {
    // Board B holds its first agent block: its line is mid-burn, port open,
    // when line A's reset command starts.
    TestSupport::SimBoardProcess boardA, boardB({"--fault", "hold:agent.data:1"});
    const std::string reset =
        dir.Write("reset.sh", "case \"$2\" in\n*'" + boardA.Port() + "') " + held.HoldLines() + ";;\nesac\nexec /bin/sh '" +
                                  BURN_EXTERNRESET_PATH + "' \"$@\"\n");
    std::string lines;
    for (std::int64_t i = 0; i < kHeldLine; ++i)
        lines += "line_" + std::to_string(i) + "_com = " + dir.Path("no-board-" + std::to_string(i)) + "\n";
    dir.Write("agentboot.bin", std::string(3000, 'a'));
    dir.Write("system.bin", sys);
    const std::string cfg = dir.Write(
        "config.ini", "[config]\nlinenum = 12\n" + lines + "line_10_com = " + boardA.Port() +
                          "\nline_11_com = " + boardB.Port() +
                          "\n[agentboot]\nagpath = agentboot.bin\n[bootloader]\nblloadskip = 1\n"
                          "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                          "[control]\ndetect = 0\nexternreset = /bin/sh " + reset +
                          "\n[storage_cfg]\nopt_storage_list = ap_flash\n");
    ASSERT_EQ(BurnCore::Testing::LoadTopConfig(cfg), 0) << cap.Text();

    auto lineB = std::async(std::launch::async, [&] {
        const int first = Burn(kBurningLine);
        return std::make_pair(first, Burn(kBurningLine));
    });
    ASSERT_TRUE(boardB.WaitFor("held")) << cap.Text();
    auto lineA = std::async(std::launch::async, [&] { return Burn(kHeldLine); });
    ASSERT_TRUE(held.WaitStarted()) << cap.Text();
    boardB.Release();

    const auto [firstB, secondB] = lineB.get();
    EXPECT_EQ(firstB, 0) << cap.Text();
    EXPECT_EQ(secondB, 0) << "the second burn beside the held reset\n" << cap.Text();
    held.Release();
    EXPECT_EQ(lineA.get(), 0) << cap.Text();
    EXPECT_TRUE(HoldsSystem(boardA));
    EXPECT_TRUE(HoldsSystem(boardB));
    EXPECT_TRUE(boardA.Violations().empty());
    EXPECT_TRUE(boardB.Violations().empty());
}

} // namespace
