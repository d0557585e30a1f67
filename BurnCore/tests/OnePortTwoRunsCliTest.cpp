// Two burns started together on one port, each a program of its own, with an
// external reset command that logs its calls and holds until the test lets it
// go: whichever run takes the port first resets and burns; the other is
// refused naming the busy port, ending while the first still holds in its
// reset, and never runs the command. Round after round, and the board sees no
// protocol fault.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "CmdLineProgram.h"
#include "TestSupport/HeldCommand.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

using BurnCore::Testing::CmdLineProgram;

class OnePortTwoRuns : public CmdLineProgram {
protected:
    std::size_t Calls() const {
        std::ifstream in(File("resets.log"));
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// The exit status of a run that has ended; nullopt while it runs.
std::optional<int> Ended(pid_t pid) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) != pid) return std::nullopt;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(OnePortTwoRuns, ExactlyOneResetsAndBurnsTheOtherIsRefusedUntouched) {
    TestSupport::SimBoardProcess board;
    tool.Write("agentboot.bin", std::string(3000, 'a'));
    tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                 "\n[bootloader]\nblloadskip = 1\n"
                                 "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                 "[control]\nexternreset = /bin/sh " + File("reset.sh") +
                                 "\n[storage_cfg]\nopt_storage_list = ap_flash\n");
    const std::string busy = "could not open port " + board.Port() + ": port is busy";

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        TestSupport::HeldCommand held(tool, "reset" + std::to_string(round));
        tool.Write("reset.sh", "echo \"$$\" >> '" + File("resets.log") + "'\n" + held.HoldLines() +
                                   "exec /bin/sh '" + BURN_EXTERNRESET_PATH + "' \"$@\"\n");
        const std::size_t callsBefore = Calls();
        const auto cyclesBefore = board.Events("power-cycle").size();
        const pid_t runs[2] = {Start("burn", "run0.out"), Start("burn", "run1.out")};

        // One run holds in its reset; the other must end meanwhile, and a
        // second call of the command is the fault this guards against.
        ASSERT_TRUE(held.WaitStarted()) << tool.Read("run0.out") << tool.Read("run1.out");
        std::optional<int> status[2];
        int loser = -1;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (loser < 0 && Calls() - callsBefore < 2 && std::chrono::steady_clock::now() < bound) {
            for (int i = 0; i < 2; ++i)
                if ((status[i] = Ended(runs[i]))) loser = i;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (loser < 0) {
            for (const pid_t pid : runs) ::kill(pid, SIGKILL);
            held.Release();
            held.Release();
            for (const pid_t pid : runs) TestSupport::WaitExit(pid);
            FAIL() << "no run was refused; reset calls: " << Calls() - callsBefore << "\n"
                   << tool.Read("run0.out") << tool.Read("run1.out");
        }
        const int winner = 1 - loser;
        const std::string lost = tool.Read("run" + std::to_string(loser) + ".out");
        EXPECT_EQ(*status[loser], 1) << lost;
        EXPECT_TRUE(Has(lost, "burn failed: line 0, port " + board.Port() + ", step board reset, ret=0x1010 (" + busy +
                                  ")"))
            << lost;
        EXPECT_FALSE(Has(lost, "ResetBoardExtern start")) << lost;

        held.Release();
        const int wonStatus = TestSupport::WaitExit(runs[winner]);
        const std::string won = tool.Read("run" + std::to_string(winner) + ".out");
        EXPECT_EQ(wonStatus, 0) << won;
        EXPECT_TRUE(Has(won, "Burn OK!")) << won;
        EXPECT_EQ(Calls() - callsBefore, 1u) << "reset calls";
        EXPECT_EQ(board.Await("power-cycle", cyclesBefore + 1).size(), cyclesBefore + 1);
    }
    board.Stop();
    EXPECT_TRUE(SystemBurned(board));
    const auto violations = board.Violations();
    EXPECT_TRUE(violations.empty()) << violations.front().dump();
}

} // namespace
