// A stop while the board is silent mid-transfer: the simulated board holds
// its answer to the system image's first data block, and the program is
// stopped while it waits for it. Every stop signal ends the burn at once
// (far sooner than the read time-out and its retries, which take 25 s) with
// the break's closing line on the console and in the log: Ctrl+C with exit
// status 1, SIGTERM and SIGHUP naming themselves with 128 plus their number.
// A closing terminal sends SIGHUP twice; the second changes nothing.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

#include "CmdLineProgram.h"
#include "StopSignalCases.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/Spawn.h"

namespace {

using BurnCore::Testing::CmdLineProgram;
using BurnCore::Testing::kStopSignalCases;
using BurnCore::Testing::StopSignalCase;

class SilentBoardStop : public CmdLineProgram {};

TEST_F(SilentBoardStop, EveryStopEndsTheWaitAtOnceWithTheBreaksClosingLine) {
    const struct {
        StopSignalCase stop;
        int sends; // signals sent back to back
    } cases[] = {
        {{SIGINT, "SIGINT", true}, 1},
        {kStopSignalCases[0], 1},
        {kStopSignalCases[1], 1},
        {kStopSignalCases[1], 2},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.stop.name) + " x" + std::to_string(c.sends);
        SCOPED_TRACE(what);
        TestSupport::SimBoardProcess board({"--fault", "hold:agent.data:1"});
        ConfigureBoardLine(board.Port());
        const std::string outName = std::string(c.stop.name) + "-" + std::to_string(c.sends) + ".out";
        ::unlink(File("logging_output.log").c_str());
        const pid_t pid = Start("burn", outName.c_str());
        ASSERT_TRUE(board.WaitFor("held")) << tool.Read(outName);

        const auto asked = std::chrono::steady_clock::now();
        for (int i = 0; i < c.sends; ++i) ::kill(pid, c.stop.signal);
        // A bound far below the first read time-out (5 s) and the retries
        // after it: only a program that waits on the silent board reaches it.
        const auto status = TestSupport::WaitStatusWithin(pid, std::chrono::seconds(4));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - asked;
        std::cout << what << ": ended " << took.count() << " s after the stop\n";
        const std::string out = tool.Read(outName);
        ASSERT_TRUE(status) << "the program still waited\n" << out;

        const int exit = c.stop.signal == SIGINT ? 1 : 128 + c.stop.signal;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == exit) << *status << "\n" << out;
        std::string closing = "burn failed: line 0, port " + board.Port() + ", step image phase, ret=0x99 (download break); ";
        if (c.stop.signal != SIGINT) closing += std::string("stopped by ") + c.stop.name + "; ";
        closing += "the run was broken off: start it again";
        EXPECT_NE(out.find(closing), std::string::npos) << closing << "\n" << out;
        EXPECT_NE(tool.Read("logging_output.log").find(closing), std::string::npos) << "the log lacks it";
        EXPECT_EQ(out.find("uart read or write timeout"), std::string::npos) << out;
        if (c.stop.signal == SIGINT) {
            EXPECT_EQ(out.find("stopped by SIG"), std::string::npos) << out;
        }
    }
}

} // namespace
