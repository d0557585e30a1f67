// Many lines at once, end to end: the host program burns one image set onto
// 32 simulated boards from 32 threads through do_main while other threads
// poll the status calls; every line ends well, every board's flash holds the
// images, polled progress never goes down and reaches its total, and a
// second call on a busy line is refused at once. Each board holds its answer
// to the first image block until the host has made that second call, so the
// call always falls inside the burn.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport/Files.h"
#include "TestSupport/Shell.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Body(std::size_t size, int seed) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 131 + seed) >> 3);
    return body;
}

constexpr int kLines = 32;
constexpr std::uint32_t kApBase = 0x800000, kBlAddr = 0x800000, kSysAddr = 0x840000;

TEST(LinesOnBoards, ThirtyTwoBoardsThroughTheHostProgram) {
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    TestSupport::TempDir tool;
    std::vector<std::unique_ptr<TestSupport::SimBoardProcess>> boards;
    std::string lines;
    for (int i = 0; i < kLines; ++i) {
        // One of 32 host threads on a busy machine may stall in the middle of
        // a frame; none sends a partial frame on purpose, so the board waits
        // for the rest rather than giving it up after its usual 50 ms.
        boards.push_back(std::make_unique<TestSupport::SimBoardProcess>(
            std::vector<std::string>{"--fault", "hold:agent.data:1", "--quiet-ms", "10000"}));
        lines += "line_" + std::to_string(i) + "_com = " + boards.back()->Port() + "\n";
    }
    const std::string bl = Body(12000, 1), sys = Body(70000, 2);
    tool.Write("PRMgrCfg.json", "{\"product_sets\": []}");
    tool.Write("agentboot.bin", Body(3000, 3));
    tool.Write("bootloader.bin", bl);
    tool.Write("system.bin", sys);
    tool.Write("config.ini", "[config]\nlinenum = 32\n" + lines +
                                 "[agentboot]\nagpath = agentboot.bin\n"
                                 "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n"
                                 "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                 // The simulated boards have no reset pins.
                                 "[control]\ndetect = 0\nexternreset = dummy\n"
                                 "[storage_cfg]\nopt_storage_list = ap_flash\n");

    TestSupport::ShellProcess host("'" + (bin / "linehost").string() + "' --cfgfile '" + tool.Path("config.ini") +
                                   "' --lines 32 --pollers 3 --poll-ms 5 --tooldir '" + tool.Path() + "' --log '" +
                                   tool.Path("linehost.log") + "'");
    const std::regex busyChecked(R"(^busy line (\d+): .*)");
    std::string output;
    while (const auto line = host.ReadLine()) {
        output += *line + "\n";
        std::smatch m;
        if (!std::regex_match(*line, m, busyChecked)) continue;
        auto& board = *boards.at(std::stoul(m[1]));
        ASSERT_TRUE(board.WaitFor("held")) << "the line's burn did not reach its board\n" << output;
        board.Release();
    }
    const int status = host.Wait();
    EXPECT_EQ(status, 0) << output << TestSupport::ReadString(tool.Path("linehost.log")).substr(0, 20000);
    const std::regex ok(R"(^line (\d+): ret=0x00000000 burnok=1 decreases=0 processed=(\d+) total=\2 busy=0x00002003 .* OK$)");
    int good = 0;
    std::istringstream out(output);
    for (std::string line; std::getline(out, line);) good += std::regex_match(line, ok) ? 1 : 0;
    EXPECT_EQ(good, kLines) << output;

    for (int i = 0; i < kLines; ++i) {
        const std::string flash = TestSupport::ReadString(boards[i]->DumpDir() + "/ap_flash.bin");
        ASSERT_GE(flash.size(), kSysAddr - kApBase + sys.size()) << "board " << i;
        EXPECT_EQ(flash.substr(kBlAddr - kApBase, bl.size()), bl) << "board " << i;
        EXPECT_EQ(flash.substr(kSysAddr - kApBase, sys.size()), sys) << "board " << i;
        const auto violations = boards[i]->Violations();
        EXPECT_TRUE(violations.empty()) << "board " << i << ": " << violations.front().dump();
    }
}

} // namespace
