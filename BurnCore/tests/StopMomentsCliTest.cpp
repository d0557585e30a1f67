// A stop at the moments of a run where no wait looks for one: while the
// configuration loads, and between the run's set-up and the start of its
// command. Each ends the run with the break's closing line and the stop's
// exit status (1 for Ctrl+C, 128 plus the signal's number for SIGTERM and
// SIGHUP), never killed by the signal's default action, never "Burn OK!".
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "CmdLineProgram.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/OpenWatch.h"
#include "TestSupport/SignalTaken.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/Spawn.h"

namespace {

using BurnCore::Testing::CmdLineProgram;

struct Stop {
    int signal;
    const char* name;
    int sends; // sent back to back
};

const Stop kStops[] = {
    {SIGINT, "SIGINT", 1}, {SIGTERM, "SIGTERM", 1}, {SIGTERM, "SIGTERM", 2}, {SIGHUP, "SIGHUP", 1}};

std::string What(const Stop& s) { return std::string(s.name) + " x" + std::to_string(s.sends); }

int ExitFor(const Stop& s) { return s.signal == SIGINT ? 1 : 128 + s.signal; }

// What the break's closing lines say after the code: the signal that asked
// for it (the operator's Ctrl+C names none).
std::string StoppedBy(const Stop& s) {
    return s.signal == SIGINT ? "" : std::string("; stopped by ") + s.name;
}

// The run's exit status, or none when a signal ended it or it still ran
// after a bound far above any stop's reach.
std::optional<int> ExitOf(pid_t pid, std::string& why) {
    const auto status = TestSupport::WaitStatusWithin(pid, std::chrono::seconds(60));
    if (!status) {
        ::kill(pid, SIGKILL);
        TestSupport::WaitStatusWithin(pid, std::chrono::seconds(60));
        why = "the run did not end";
        return std::nullopt;
    }
    if (!WIFEXITED(*status)) {
        why = "ended by signal " + std::to_string(WTERMSIG(*status));
        return std::nullopt;
    }
    return WEXITSTATUS(*status);
}

class StopMoments : public CmdLineProgram {
protected:
    // The run of args with its output in out and env in front of the
    // program; the pid is the program's own.
    pid_t StartWith(const std::string& env, const std::string& args, const std::string& out) const {
        return TestSupport::SpawnShell(Command(args, "env " + env + " ") + " >'" + tool.Path(out) + "' 2>&1");
    }
};

// The load of a configuration of several MB takes a while: a stop sent as
// soon as the run opens its configuration lands while it loads.
TEST_F(StopMoments, AStopWhileTheConfigurationLoadsEndsTheRunWithTheBreak) {
    std::string text = "[config]\nlinenum = 1\n"
                       "[system]\nsyspath = system.bin\nburnaddr = 0x100000\n"
                       "[storage_cfg]\nopt_storage_list = ap_flash\n";
    for (int n = 0; text.size() < (4u << 20); ++n) {
        text += "[notes_" + std::to_string(n) + "]\n";
        for (int k = 0; k < 8; ++k)
            text += "item" + std::to_string(k) + " = product_" + std::to_string(n) + "_" + std::to_string(k) + "\n";
    }
    tool.Write("config.ini", text);
    for (const Stop& s : kStops) {
        SCOPED_TRACE(What(s));
        const std::string out = "load-" + What(s) + ".out";
        TestSupport::OpenWatch opened(tool.Path("config.ini"));
        const pid_t pid = StartWith("", "burn", out);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!opened.Opened() && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < s.sends; ++i) ::kill(pid, s.signal);

        std::string why;
        const std::optional<int> exit = ExitOf(pid, why);
        const std::string said = tool.Read(out);
        ASSERT_TRUE(exit) << why << "\n" << said;
        EXPECT_EQ(*exit, ExitFor(s)) << said;
        const std::string closing = "command line finished, ret=0x00000099 (download break)" + StoppedBy(s);
        EXPECT_NE(LastLine(said).find(closing), std::string::npos) << closing << "\n" << said;
        EXPECT_NE(said.find("LoadParaToArgs broken off by "), std::string::npos) << "the load looked\n" << said;
        EXPECT_EQ(said.find("Burn OK!"), std::string::npos) << said;
    }
}

// The run holds (a test's hold, BURNCORE_TEST_HOLD_BEFORE_RUN) between its
// set-up and its command; the stop lands there, and the run is let go only
// once its handler has taken it. The command's own start (its reset of the
// stop) must not drop it: the burn ends with the break before it touches the
// board.
TEST_F(StopMoments, AStopBetweenSetUpAndTheCommandEndsItBeforeTheBoard) {
    for (const Stop& s : kStops) {
        SCOPED_TRACE(What(s));
        TestSupport::SimBoardProcess board;
        ConfigureBoardLine(board.Port());
        const std::string fifo = TestSupport::MakeFifo(tool.Path("hold-" + What(s)));
        const std::string out = "held-" + What(s) + ".out";
        const pid_t pid = StartWith("BURNCORE_TEST_HOLD_BEFORE_RUN='" + fifo + "'", "burn", out);

        // The FIFO takes a writer once the run has opened it: the run holds.
        int hold = -1;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((hold = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
               std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(hold, 0) << "the run never held\n" << tool.Read(out);
        for (int i = 0; i < s.sends; ++i) ::kill(pid, s.signal);
        EXPECT_TRUE(TestSupport::WaitSignalTaken(pid, s.signal));
        EXPECT_EQ(::write(hold, "\n", 1), 1);
        ::close(hold);

        std::string why;
        const std::optional<int> exit = ExitOf(pid, why);
        const std::string said = tool.Read(out);
        ASSERT_TRUE(exit) << why << "\n" << said;
        EXPECT_EQ(*exit, ExitFor(s)) << said;
        const std::string closing = "burn failed: line 0, port " + board.Port() +
                                    ", step start, ret=0x99 (download break)" + StoppedBy(s) +
                                    "; the run was broken off: start it again";
        EXPECT_NE(said.find(closing), std::string::npos) << closing << "\n" << said;
        EXPECT_EQ(said.find("Burn OK!"), std::string::npos) << said;
        EXPECT_FALSE(SystemBurned(board));
    }
}

} // namespace
