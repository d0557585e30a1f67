// The line control on scripted fake ports: pin levels through the logic
// options, the reset timelines, when a reset is due, the external command,
// the agent baud switch, the command-line overrides and the ROM USB mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>

#include "LineTestKit.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"
#include "TestSupport/PtyPair.h"
#include "TestSupport/TempDir.h"
#include "front/FailureNote.h"
#include "line/BoardReset.h"
#include "TestSupport/ReaperSwap.h"

using namespace LineTest;
using BurnCore::BoardStatusNotReset;
using BurnCore::BoardStatusReset;
using SharedDefs::Seconds;
using TestSupport::PortEvent;

namespace {

// The line states a logic option gives for pin level low and high.
struct Logic {
    // The option applied to both DTR and RTS logic.
    const char* option;
    // The pin's line state, as GetDTR and GetRTS report it (1 is true), after setting the pin low.
    int lowLine;
    int highLine;
};
// For example, the default "" reads true after a low pin and false after a high one; "NoReverse"
// differs from "noreverse" only by case, yet inverts.
const Logic kLogics[] = {
    {"", 1, 0},          // the default inverts
    {"noreverse", 0, 1},
    {"const0", 0, 0},
    {"const1", 1, 1},
    {"NoReverse", 1, 0}, // case counts: any other text inverts
};

struct LineFixture : ::testing::Test {
    TestSupport::ManualClock clock;
    FakePorts ports{clock};
    // The configuration path in this environment is what the external command receives after
    // --cfgfile.
    TestLine line{ports.Env("/cfg/config.ini")};
    SharedDefs::ParaArgs args = OneLineArgs("/dev/ttyFAKE0");
    BurnCore::LineControl& ctl = line.tLineControl;

    // A new port object as a command starts: the command holds no port yet.
    TestSupport::ScriptedPort& NewLinePort() {
        // Dropping the hold makes the next reset take the port again, as a new command would.
        args.ser_hold.reset();
        // PrepLineSer makes args.ser through the fakes' factory, so the newest fake is the port
        // the reset will use.
        EXPECT_TRUE(line.PrepLineSer(args));
        return *ports.made.back();
    }
};

PortEvent Ev(double at, const char* what, int value = 0) { return {Seconds(at), what, value}; }

// What happened on a port, in order, without times and values.
std::vector<std::string> Steps(const TestSupport::ScriptedPort& port) {
    std::vector<std::string> steps;
    for (const auto& e : port.Events()) steps.push_back(e.what);
    return steps;
}

bool Did(const TestSupport::ScriptedPort& port, const std::string& what) {
    const auto steps = Steps(port);
    return std::find(steps.begin(), steps.end(), what) != steps.end();
}

// One port for all options: each pass sets both pins low, checks, then both high, checks.
TEST_F(LineFixture, PinLevelsFollowTheLogicOptions) {
    auto& port = NewLinePort();
    for (const auto& l : kLogics) {
        SCOPED_TRACE(l.option);
        args.dtr_logic = l.option;
        args.rts_logic = l.option;
        ctl.SetRstPinLow(args, port);
        ctl.SetBootPinLow(args, port);
        EXPECT_EQ(port.GetDTR(), l.lowLine == 1);
        EXPECT_EQ(port.GetRTS(), l.lowLine == 1);
        ctl.SetRstPinHigh(args, port);
        ctl.SetBootPinHigh(args, port);
        EXPECT_EQ(port.GetDTR(), l.highLine == 1);
        EXPECT_EQ(port.GetRTS(), l.highLine == 1);
    }
}

TEST_F(LineFixture, NormalModeResetTimeline) {
    for (const auto& l : kLogics) {
        SCOPED_TRACE(l.option);
        args.dtr_logic = l.option;
        args.rts_logic = l.option;
        // The manual clock is not reset between options, so every expected time is taken relative
        // to this pass's start.
        const double t0 = clock.Now().count();
        auto& port = NewLinePort();
        // Way 1 resets regardless of mode and status.
        ASSERT_EQ(line.FlashOpResetBoard(args, *args.ser, 1), 0);
        // With the default option lo is 1 and hi is 0: the pins are asserted low together, DTR is
        // released after 0.5 s and RTS after 1.0 s, when the port closes and both pins are set
        // idle again.
        const int lo = l.lowLine, hi = l.highLine;
        // The port is taken at idle pins before the reset's own steps.
        const std::vector<PortEvent> want = {
            Ev(t0, "DTR", hi),       Ev(t0, "RTS", hi),       Ev(t0, "hold"),
            Ev(t0, "DTR", hi),       Ev(t0, "RTS", hi),       Ev(t0, "open"),
            Ev(t0, "DTR", lo),       Ev(t0, "RTS", lo),       Ev(t0 + 0.5, "DTR", hi),
            Ev(t0 + 1.0, "RTS", hi), Ev(t0 + 1.0, "close"),   Ev(t0 + 1.0, "DTR", hi),
            Ev(t0 + 1.0, "RTS", hi),
        };
        EXPECT_EQ(port.Events(), want);
        EXPECT_EQ(ctl.BoardStatusVar, BoardStatusReset);
    }
}

// Detect mode pulses only DTR, for 0.1 s, and leaves RTS as it was opened.
TEST_F(LineFixture, DetectModeResetTimeline) {
    args.detect = 1;
    for (const int stayOpen : {0, 1}) {
        for (const auto& l : kLogics) {
            SCOPED_TRACE(std::string(l.option) + (stayOpen ? " stay open" : ""));
            args.dtr_logic = l.option;
            args.rts_logic = l.option;
            args.reset_detect_mod_stay_opened = stayOpen;
            const double t0 = clock.Now().count();
            auto& port = NewLinePort();
            ASSERT_EQ(line.FlashOpResetBoard(args, *args.ser, 1), 0);
            const int lo = l.lowLine, hi = l.highLine;
            std::vector<PortEvent> want = {Ev(t0, "DTR", hi), Ev(t0, "RTS", hi), Ev(t0, "hold"),
                                           Ev(t0, "DTR", hi), Ev(t0, "RTS", hi), Ev(t0, "open"),
                                           Ev(t0, "DTR", lo), Ev(t0 + 0.1, "DTR", hi)};
            // The port closes only when the stay-opened option is 0; the idle pin levels follow
            // either way.
            if (!stayOpen) want.push_back(Ev(t0 + 0.1, "close"));
            want.push_back(Ev(t0 + 0.1, "DTR", hi));
            want.push_back(Ev(t0 + 0.1, "RTS", hi));
            EXPECT_EQ(port.Events(), want);
            EXPECT_EQ(port.IsOpen(), stayOpen == 1);
        }
    }
}

// From the table: way 1 always resets; with way 0, reset 0 resets only a board not yet reset and
// skip 1 skips it with a log line; reset 1 resets even a reset board; reset 2 skips with the
// straight-download line; reset 3 skips without it.
TEST_F(LineFixture, ResetIsDueByWayModeSkipAndBoardStatus) {
    struct Case {
        int way;
        std::int64_t reset, skip;
        int before;
        bool resets;
        const char* line;
    };
    const Case cases[] = {
        {1, 2, 1, BoardStatusReset, true, nullptr},
        {0, 0, 0, BoardStatusNotReset, true, nullptr},
        {0, 0, 0, BoardStatusReset, false, nullptr},
        {0, 0, 1, BoardStatusNotReset, false, "ResetBoard skip for straight download"},
        {0, 1, 0, BoardStatusReset, true, nullptr},
        {0, 2, 0, BoardStatusNotReset, false, "ResetBoard skip for straight download"},
        {0, 3, 0, BoardStatusNotReset, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "way " << c.way << " reset " << c.reset << " skip " << c.skip
                                          << " status " << c.before);
        TestSupport::LogCapture logs;
        args.reset = c.reset;
        args.skipconnect = c.skip;
        // The status the reset sees before it decides.
        ctl.BoardStatusVar = c.before;
        auto& port = NewLinePort();
        EXPECT_EQ(ctl.ResetBoard(args, port, c.way), 0);
        EXPECT_EQ(Did(port, "open"), c.resets);
        // A skipped reset takes nothing; the connection's open takes the port.
        EXPECT_EQ(Did(port, "hold"), c.resets);
        // A skipped reset leaves the status unchanged.
        EXPECT_EQ(ctl.BoardStatusVar, c.resets ? BoardStatusReset : c.before);
        if (c.line) {
            EXPECT_TRUE(logs.Contains(c.line));
        }
        // Whether or not the reset ran, the port is taken exactly once after the connection's
        // open.
        ASSERT_EQ(ctl.OpenSer(args), 0);
        const auto steps = Steps(port);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "hold"), 1);
    }
}

TEST_F(LineFixture, FailedPinStepClosesThePortAndKeepsTheStatus) {
    // A pseudo-terminal opens but refuses its modem lines once open.
    TestSupport::PtyPair pty;
    // A real serial port on the test clock; the reset fails at a pin step with ComOpenFailErr,
    // closes the port and leaves the status at not reset.
    args.ser = SharedDefs::MakeSerialPort(pty.SlavePath(), 115200, Seconds(0), clock);
    EXPECT_EQ(ctl.ResetBoard(args, *args.ser, 1), SharedDefs::ComOpenFailErr);
    EXPECT_FALSE(args.ser->IsOpen());
    EXPECT_EQ(ctl.BoardStatusVar, BoardStatusNotReset);
}

TEST_F(LineFixture, DummyCommandResetsNothing) {
    // The command "dummy" is never run: for both ways nothing happens on the port and the board is
    // not marked reset.
    args.externreset = "dummy";
    for (const int way : {0, 1}) {
        TestSupport::LogCapture logs;
        auto& port = NewLinePort();
        EXPECT_EQ(line.FlashOpResetBoard(args, *args.ser, way), 0);
        EXPECT_TRUE(port.Events().empty());
        EXPECT_EQ(ctl.BoardStatusVar, BoardStatusNotReset);
        EXPECT_TRUE(logs.Contains("ResetBoardExtern skip"));
    }
}

// A reset script that writes each argument it got on a line of its own.
struct ExternFixture : LineFixture {
    TestSupport::TempDir dir;
    std::string out = dir.Path("args.txt");

    std::string Script(int exitCode) {
        // The script writes each argument it received on its own line to the output file, then
        // exits with the given code.
        const std::string path = dir.Write("reset.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                                           out + "'\nexit " + std::to_string(exitCode) + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
};

TEST_F(ExternFixture, EachAppendedArgumentReachesTheCommandWhole) {
    // The configuration path and port name carry spaces, a quote, semicolons and $(...); each must
    // arrive as one argument, and the touch must never run.
    TestLine quoted{ports.Env("/cfg dir/it's; $(x).ini")};
    args = OneLineArgs("/dev/my port;touch " + dir.Path("pwned"));
    args.externreset = Script(0);
    ASSERT_TRUE(quoted.PrepLineSer(args));
    EXPECT_EQ(quoted.FlashOpResetBoard(args, *args.ser, 1), 0);
    EXPECT_EQ(dir.Read("args.txt"),
              "--portnum\n/dev/my port;touch " + dir.Path("pwned") + "\n--cfgfile\n/cfg dir/it's; $(x).ini\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("pwned")));
    // A command that exits 0 marks the board reset.
    EXPECT_EQ(quoted.tLineControl.BoardStatusVar, BoardStatusReset);
    // Taken at idle pins and kept; nothing opened for the command.
    EXPECT_EQ(Steps(*ports.made.back()), (std::vector<std::string>{"DTR", "RTS", "hold"}));
}

TEST_F(ExternFixture, NoConfigurationFileEndsTheLineAfterThePort) {
    TestLine noCfg{ports.Env("")};
    args.externreset = Script(0);
    ASSERT_TRUE(noCfg.PrepLineSer(args));
    EXPECT_EQ(noCfg.FlashOpResetBoard(args, *args.ser, 0), 0);
    // With an empty configuration path --cfgfile and its value are left off.
    EXPECT_EQ(dir.Read("args.txt"), "--portnum\n/dev/ttyFAKE0\n");
}

TEST_F(ExternFixture, FailingCommandGivesItsCodeAfterThePause) {
    TestSupport::LogCapture logs;
    args.externreset = Script(3);
    NewLinePort();
    const auto t0 = clock.Now();
    EXPECT_EQ(line.FlashOpResetBoard(args, *args.ser, 1), SharedDefs::ExtRstCmdFailErr);
    // Exit code 3 gives ExtRstCmdFailErr, and the 0.5 s pause still follows the command.
    EXPECT_EQ(clock.Now() - t0, Seconds(0.5));
    EXPECT_TRUE(logs.Contains("ResetBoardExtern failed, ret = 3"));
    EXPECT_EQ(ctl.BoardStatusVar, BoardStatusNotReset);
}

// A command that never ends is killed at its time limit, on the line's
// clock, and the pause still follows; the board is not taken as reset.
TEST_F(ExternFixture, CommandPastItsTimeLimitIsKilled) {
    TestSupport::LogCapture logs;
    // Any shell text, not just a script path, can serve as the command.
    args.externreset = "sleep 30; true";
    args.externreset_waittime = 1;
    NewLinePort();
    const auto t0 = clock.Now();
    EXPECT_EQ(line.FlashOpResetBoard(args, *args.ser, 1), SharedDefs::ExtRstCmdTimeoutErr);
    // 1.5 s is the 1 s limit plus the 0.5 s pause on the manual clock.
    EXPECT_EQ(clock.Now() - t0, Seconds(1.5));
    EXPECT_TRUE(logs.Contains("ResetBoardExtern failed, no end within 1 s, command and its process group killed"));
    EXPECT_EQ(ctl.BoardStatusVar, BoardStatusNotReset);
}

// A missing or broken reaper of the tool is the tool folder's fault: the
// step fails naming the reaper and its folder, the operator's command does
// not run and is not blamed, nothing is left unreaped, and the wait ends
// within the command's time limit.
TEST_F(ExternFixture, ABrokenReaperIsNamedInTheClosingLine) {
    // Each case gives a reaper path and the text its failure should be told with.
    const auto cases = TestSupport::BrokenReapers(dir);
    args.externreset = Script(0);
    args.externreset_waittime = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        BurnCore::ClearFailureNote(); // as each command starts
        TestSupport::LogCapture logs;
        NewLinePort();
        const std::string folder = std::filesystem::path(c.path).parent_path().string();
        const auto start = std::chrono::steady_clock::now();
        int ret;
        {
            // The swap lasts only for this block, so the real reaper is back before the checks
            // run.
            TestSupport::ReaperSwap swap(c.path);
            ret = line.FlashOpResetBoard(args, *args.ser, 1);
        }
        // Real time, bounded by the command's 10 s limit.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(ret, SharedDefs::ChildReaperErr);
        const std::string cause = "the tool's reaper " + c.path + " " + c.says;
        const std::string closing = BurnCore::ClosingLine({"burn", 0, "/dev/ttyFAKE0", "reset", ret, ret});
        EXPECT_NE(closing.find(" (" + cause + "); reinstall the tool folder " + folder + " "), std::string::npos)
            << closing;
        // The closing line must not blame the operator's externreset.
        EXPECT_EQ(closing.find("externreset"), std::string::npos) << closing;
        EXPECT_TRUE(logs.Contains("ResetBoardExtern failed, " + cause)) << logs.Text();
        EXPECT_FALSE(std::filesystem::exists(out)) << "the operator's command ran";
        EXPECT_EQ(ctl.BoardStatusVar, BoardStatusNotReset);
        siginfo_t info{};
        // With WNOHANG, waitid returns 0 while any child exists, exited or not; WNOWAIT leaves a
        // child unreaped for later, and __WALL covers every kind of child. A nonzero return means
        // no child at all.
        EXPECT_NE(::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT | __WALL), 0) << "a child is left";
    }
}

// A start the system cannot make now or refuses is the system's: the log
// and the closing line say so in its terms and what to do, and neither the
// operator's command nor the tool folder is blamed. Only the command's own
// failed start points at its path.
TEST_F(ExternFixture, AFailedStartIsToldAsWhoseItIs) {
    args.externreset = Script(0);
    const std::string noStart = "external reset command could not be started or waited for";
    struct Case {
        int err;
        std::string logged; // after "ResetBoardExtern failed, ret = -1, "
        std::string closing; // after "ret=0x2302 "
    };
    const std::string shortOf = "the system could not start a program now";
    const std::string sandbox = "check the sandbox or security policy the tool runs under";
    // EAGAIN and ENOMEM tell the operator to try again; EPERM points at the sandbox or security
    // policy; only ENOENT names the command's path under [control].
    const Case cases[] = {
        {EAGAIN, shortOf + " (Resource temporarily unavailable): try again",
         "(" + shortOf + " (Resource temporarily unavailable)); try again"},
        {ENOMEM, shortOf + " (Cannot allocate memory): try again",
         "(" + shortOf + " (Cannot allocate memory)); try again"},
        {EPERM, "the system refused to start /bin/sh (Operation not permitted): " + sandbox,
         "(the system refused to start /bin/sh (Operation not permitted)); " + sandbox},
        {ENOENT, "could not start /bin/sh: No such file or directory",
         "(" + noStart + "); the external reset command (externreset under [control]) could not be started: check "
                         "its path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        BurnCore::ClearFailureNote(); // as each command starts
        TestSupport::LogCapture logs;
        NewLinePort();
        int ret;
        {
            // The replacement reaper fails to start the command with the case's errno.
            TestSupport::ReaperSwap swap(TestSupport::StartFailingReaper(dir, c.err));
            ret = line.FlashOpResetBoard(args, *args.ser, 1);
        }
        // Every failed start gives ExtRstCmdStartErr, whatever the errno.
        EXPECT_EQ(ret, SharedDefs::ExtRstCmdStartErr);
        EXPECT_TRUE(logs.Contains("ResetBoardExtern failed, ret = -1, " + c.logged)) << logs.Text();
        const std::string closing = BurnCore::ClosingLine({"burn", 0, "/dev/ttyFAKE0", "reset", ret, ret});
        EXPECT_NE(closing.find("ret=0x2302 " + c.closing), std::string::npos) << closing;
        // A failed start never sends the operator to reinstall the tool folder.
        EXPECT_EQ(closing.find("reinstall"), std::string::npos) << closing;
        EXPECT_FALSE(std::filesystem::exists(out)) << "the operator's command ran";
        EXPECT_EQ(ctl.BoardStatusVar, BoardStatusNotReset);
    }
}

TEST_F(ExternFixture, CommandRunsByModeOnlyInModeZero) {
    args.externreset = Script(0);
    // In mode 0 a reset of 1 skips the command with the straight-download line; a reset of 0 runs
    // it.
    args.reset = 1;
    NewLinePort();
    TestSupport::LogCapture logs;
    EXPECT_EQ(line.FlashOpResetBoard(args, *args.ser, 0), 0);
    EXPECT_TRUE(logs.Contains("ResetBoardExtern skip for straight download"));
    EXPECT_FALSE(std::filesystem::exists(out));
    args.reset = 0;
    EXPECT_EQ(line.FlashOpResetBoard(args, *args.ser, 0), 0);
    EXPECT_TRUE(std::filesystem::exists(out));
}

// A port object whose hold the test watches: it tells the test when the
// port is taken, and refuses it as busy when asked to.
class HoldSpy final : public TestSupport::ForwardingPort {
public:
    HoldSpy(std::shared_ptr<TestSupport::ScriptedPort> p, bool busy, std::function<void()> onHold)
        : p(std::move(p)), busy(busy), onHold(std::move(onHold)) {}
    // The test's callback runs first, so it sees what had happened before the port was taken; when
    // busy the throw comes before the scripted port records a hold.
    std::shared_ptr<SharedDefs::PortHold> Hold() override {
        onHold();
        // EBUSY with a message naming the port, which the closing line quotes.
        if (busy) throw SharedDefs::SerialPortError("could not open port " + p->GetPortName() + ": port is busy", EBUSY);
        return p->Hold();
    }

private:
    // The scripted port behind the spy; the test reads its events through the shared pointer.
    SharedDefs::SerialPort& Target() const override { return *p; }
    std::shared_ptr<TestSupport::ScriptedPort> p;
    bool busy;
    std::function<void()> onHold;
};

// Every way of resetting starts once the port is taken; a port another run
// holds stops each before it touches the board, and says so.
TEST_F(ExternFixture, EveryResetWayRunsOnlyOnceThePortIsTaken) {
    struct Way {
        const char* what;
        std::int64_t detect;
        bool external;
    };
    const Way ways[] = {{"pins, normal mode", 0, false}, {"pins, detect mode", 1, false}, {"external command", 0, true}};
    for (const Way& w : ways) {
        for (const bool busy : {false, true}) {
            SCOPED_TRACE(::testing::Message() << w.what << (busy ? ", port busy" : ""));
            std::filesystem::remove(out);
            BurnCore::ClearFailureNote();
            std::shared_ptr<TestSupport::ScriptedPort> port;
            bool commandBeforeHold = false;
            BurnCore::LineEnv env = ports.Env("/cfg/config.ini");
            // Each port object made is a spy over a fresh scripted port; port keeps the last one
            // made.
            env.factory = [&](const std::string& name, int baud, Seconds timeout, SharedDefs::Clock& c) {
                port = std::make_shared<TestSupport::ScriptedPort>(c, name, baud, timeout);
                // If the command's output already exists when the hold is asked for, the command
                // ran before the port was taken.
                return std::make_unique<HoldSpy>(port, busy, [&] { commandBeforeHold = std::filesystem::exists(out); });
            };
            TestLine spied{env};
            SharedDefs::ParaArgs a = OneLineArgs("/dev/ttyFAKE0");
            a.detect = w.detect;
            if (w.external) a.externreset = Script(0);
            ASSERT_TRUE(spied.PrepLineSer(a));

            const int ret = spied.FlashOpResetBoard(a, *a.ser, 1);
            EXPECT_FALSE(commandBeforeHold);
            if (busy) {
                EXPECT_EQ(ret, SharedDefs::ComOpenFailErr);
                // Only the idle pin steps: a refused hold is recorded nowhere.
                EXPECT_EQ(Steps(*port), (std::vector<std::string>{"DTR", "RTS"})) << "went on past the refusal";
                EXPECT_FALSE(std::filesystem::exists(out)) << "the command ran";
                EXPECT_EQ(spied.tLineControl.BoardStatusVar, BoardStatusNotReset);
                // A refused hold is never stored.
                EXPECT_EQ(a.ser_hold, nullptr);
                const std::string closing =
                    BurnCore::ClosingLine({"burn", 0, "/dev/ttyFAKE0", "board reset", ret, ret});
                EXPECT_NE(closing.find("(could not open port /dev/ttyFAKE0: port is busy); another run or program "
                                       "holds the port"),
                          std::string::npos)
                    << closing;
            } else {
                EXPECT_EQ(ret, 0);
                ASSERT_GE(Steps(*port).size(), 3u);
                // The hold comes right after the two idle pin steps, before any other step of the
                // way.
                EXPECT_EQ(Steps(*port)[2], "hold") << "the first step after the idle pins";
                EXPECT_EQ(std::filesystem::exists(out), w.external);
                EXPECT_NE(a.ser_hold, nullptr);
            }
        }
    }
}

// One hold serves the whole command: the reset takes the port, and each port
// object made afterwards (the connection's, the agent rate's) opens through
// it; none takes the port again.
TEST_F(LineFixture, OneHoldServesTheWholeCommand) {
    // A nonzero agent rate makes ConfigAgentBaud build a second port object.
    args.agbaud = 921600;
    auto& first = NewLinePort();
    ASSERT_EQ(line.FlashOpResetBoard(args, *args.ser, 1), 0);
    const auto hold = args.ser_hold;
    ASSERT_NE(hold, nullptr);
    ASSERT_EQ(ctl.OpenSer(args), 0);
    ASSERT_EQ(ctl.ConfigAgentBaud(args), 0);
    // The reset's port object and the agent rate's; OpenSer reuses the first.
    ASSERT_EQ(ports.made.size(), 2u);
    EXPECT_EQ(args.ser_hold, hold);
    EXPECT_EQ(args.ser->UsedHold(), hold);
    EXPECT_EQ(Steps(first)[2], "hold");
    // Only the first port object takes the port.
    EXPECT_EQ(std::count_if(ports.made.begin(), ports.made.end(), [](auto* p) { return Did(*p, "hold"); }), 1);
}

TEST(ShellQuote, QuotesEveryCharacterTheShellWouldRead) {
    EXPECT_EQ(BurnCore::ShellQuote("a b"), "'a b'");
    // An embedded quote closes the quoted text, adds an escaped quote and reopens it.
    EXPECT_EQ(BurnCore::ShellQuote("it's"), "'it'\\''s'");
    // An empty argument still stays one argument.
    EXPECT_EQ(BurnCore::ShellQuote(""), "''");
}

TEST_F(LineFixture, AgentBaudZeroKeepsThePort) {
    TestSupport::LogCapture logs;
    args.agbaud = 0;
    auto& first = NewLinePort();
    ASSERT_EQ(ctl.OpenSer(args), 0);
    // With agbaud 0 no new port object is made and the open port stays as it is.
    EXPECT_EQ(ctl.ConfigAgentBaud(args), 0);
    EXPECT_EQ(ports.made.size(), 1u);
    EXPECT_TRUE(first.IsOpen());
    EXPECT_FALSE(logs.Contains("agbaud"));
}

TEST_F(LineFixture, CommandLinePortReplacesTheConfiguredOne) {
    struct Case {
        std::int64_t cli_flag;
        std::optional<std::string> cli_port;
        std::string want;
        bool error;
    };
    // Only cli_flag 1 applies the --port value; a missing or empty value keeps the configured
    // port.
    const Case cases[] = {
        {0, "/dev/ttyCLI", "/dev/ttyFAKE0", false},
        {2, "/dev/ttyCLI", "/dev/ttyFAKE0", false},
        {1, std::nullopt, "/dev/ttyFAKE0", false}, // no --port: nothing said
        {1, "", "/dev/ttyFAKE0", false},
        {1, "/dev/ttyFAKE0", "/dev/ttyFAKE0", false},
        {1, "/dev/ttyCLI", "/dev/ttyCLI", false},
        {1, "/dev/ttyCLI", "/dev/ttyFAKE0", true}, // no port object to rename
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cli_flag << " " << c.cli_port.value_or("(none)"));
        TestSupport::LogCapture logs;
        args = OneLineArgs("/dev/ttyFAKE0");
        args.cli_flag = c.cli_flag;
        args.cli_port = c.cli_port;
        NewLinePort();
        // The port object is dropped after being made, so the override finds none.
        if (c.error) args.ser.reset();
        ctl.ReCfgPortByCli(args);
        EXPECT_EQ(args.port, c.want);
        if (args.ser) {
            EXPECT_EQ(args.ser->GetPortName(), c.want);
        }
        EXPECT_EQ(logs.Contains("ReCfgPortByCli error, ser not valid "), c.error);
    }
}

TEST_F(LineFixture, CommandLineAssistPortRenamesOnlyTheAssistPort) {
    args.cli_flag = 1;
    args.snd_ass_cli_port = "/dev/ttyASSCLI";
    NewLinePort();
    args.snd_ass_ser = ctl.NewSer(args, 115200);
    args.snd_ass_ser->SetPortName("/dev/ttyASS");
    // Only the assist port object is renamed; the line's port and name stay.
    ctl.ReCfgSndAssPortByCli(args);
    EXPECT_EQ(args.snd_ass_ser->GetPortName(), "/dev/ttyASSCLI");
    EXPECT_EQ(args.port, "/dev/ttyFAKE0");
    EXPECT_EQ(args.ser->GetPortName(), "/dev/ttyFAKE0");
}

TEST_F(LineFixture, AgentBaudSwitchAfterCommandLineOverride) {
    TestSupport::LogCapture logs;
    args.trc_ser_int = 1;
    args.agbaud = 3200000;
    args.cli_flag = 1;
    args.cli_port = "/dev/ttyCLI";
    auto& first = NewLinePort();
    ctl.ReCfgPortByCli(args);
    ASSERT_EQ(ctl.OpenSer(args), 0);
    // Each call closes the open port and opens a new object at the agent rate, under the
    // command-line name: three objects at 115200, 3200000 and 3200000, and the close and rate
    // lines logged twice.
    EXPECT_EQ(ctl.ConfigAgentBaud(args), 0);
    EXPECT_EQ(ctl.ConfigAgentBaud(args), 0);
    ASSERT_EQ(ports.made.size(), 3u);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_FALSE(ports.made[1]->IsOpen());
    EXPECT_TRUE(ports.made[2]->IsOpen());
    EXPECT_TRUE(args.ser->IsOpen());
    EXPECT_EQ(args.ser->GetPortName(), "/dev/ttyCLI");
    EXPECT_EQ(ports.bauds, (std::vector<int>{115200, 3200000, 3200000}));
    EXPECT_EQ(logs.Count("SerClose->ConfigAgentBaud:/dev/ttyCLI"), 2);
    EXPECT_EQ(logs.Count("agbaud: 3200000"), 2);
}

// A device tree with one tty whose USB device has the given vendor id (none:
// no idVendor, as for a tty that is no USB device).
struct RomVComFixture : LineFixture {
    TestSupport::TempDir dir;

    // Builds a /dev entry, a USB device directory with an iface child, an optional idVendor file
    // in the device directory, and a class entry whose device link points at iface; the vendor
    // file sits one level above the link's target.
    std::string Device(const std::string& name, std::optional<std::string> vendor) {
        const std::string dev = dir.Write("dev/" + name, "");
        const std::string usb = dir.Path("sys/devices/" + name + "/usb");
        std::filesystem::create_directories(usb + "/iface");
        if (vendor) dir.Write("sys/devices/" + name + "/usb/idVendor", *vendor + "\n");
        std::filesystem::create_directories(dir.Path("sys/class/" + name));
        std::filesystem::create_symlink(usb + "/iface", dir.Path("sys/class/" + name + "/device"));
        return dev;
    }
    // Names the line after the device, makes a new port object, and returns UpdateRomVComFlag's
    // result.
    int Mark(TestLine& l, const std::string& port) {
        args.port = port;
        NewPortFor(l);
        return l.tLineControl.UpdateRomVComFlag(args, *args.ser);
    }
    void NewPortFor(TestLine& l) { args.ser = l.tLineControl.NewSer(args, 115200); }
    // Points the tty class lookup at the fake tree instead of the real one.
    BurnCore::LineEnv Env() {
        auto env = ports.Env();
        env.sysClassTty = dir.Path("sys/class");
        return env;
    }
};

TEST_F(RomVComFixture, VendorIdDecidesTheMark) {
    struct Case {
        const char* name;
        std::optional<std::string> vendor;
        int flag;
    };
    // 6e2f and 05c6 mark the port, 1234 does not, and a missing idVendor gives 0 without an error.
    const Case cases[] = {{"ttyACM0", "6e2f", 1}, {"ttyACM1", "05c6", 1}, {"ttyACM2", "1234", 0}, {"ttyACM3", std::nullopt, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestLine l{Env()};
        args = OneLineArgs("");
        TestSupport::LogCapture logs;
        EXPECT_EQ(Mark(l, Device(c.name, c.vendor)), 0);
        EXPECT_EQ(args.rom_vcom_flag, c.flag);
        EXPECT_EQ(args.ser->rom_vcom_flag, c.flag);
        EXPECT_TRUE(logs.Contains(c.flag ? "UpdateRomVComFlag valid" : "UpdateRomVComFlag invalid"));
        // A later port object of the command takes the mark over unlooked.
        logs.clear();
        // The new object takes the mark from args without a lookup, so nothing is logged.
        NewPortFor(l);
        EXPECT_EQ(l.tLineControl.UpdateRomVComFlag(args, *args.ser), 0);
        EXPECT_EQ(args.ser->rom_vcom_flag, c.flag);
        EXPECT_FALSE(logs.Contains("UpdateRomVComFlag"));
    }
}

TEST_F(RomVComFixture, PortNameIsAnExactPathNeverAPattern) {
    TestLine l{Env()};
    Device("ttyACM0", "6e2f");
    TestSupport::LogCapture logs;
    // The name is taken literally: although ttyACM0 exists, the pattern path is not found, giving
    // ParameterError and no mark.
    EXPECT_EQ(Mark(l, dir.Path("dev/ttyACM*")), SharedDefs::ParameterError);
    EXPECT_TRUE(logs.Contains("UpdateRomVComFlag info dev not exist []"));
    EXPECT_FALSE(args.rom_vcom_flag);
}

TEST_F(RomVComFixture, DeviceWithoutTreeEntryOrOtherNames) {
    TestLine l{Env()};
    TestSupport::LogCapture logs;
    // A /dev entry without a class entry gives ParameterError with the info-failure line.
    EXPECT_EQ(Mark(l, dir.Write("dev/ttyACM9", "")), SharedDefs::ParameterError);
    EXPECT_TRUE(logs.Contains("UpdateRomVComFlag info dev info except"));
    // This name returns 0 and leaves the mark off.
    EXPECT_EQ(Mark(l, "/dev/ttyUSB0"), 0);
    EXPECT_FALSE(args.rom_vcom_flag);
    EXPECT_FALSE(args.ser->rom_vcom_flag);
}

} // namespace
