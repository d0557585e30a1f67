// The AT-command reset of a line: on fake ports for every step and failure,
// against the simulated board for the whole road (the board sees the command
// at the AT rate, then the line back at its own rate), and the answer read
// by another thread while the line writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LineTestKit.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"

using namespace LineTest;
using SharedDefs::Bytes;
using SharedDefs::Seconds;
using TestSupport::PortEvent;
using TestSupport::ScriptedPort;

namespace {

const std::string kAt = "at+tqrst=delay,200\r\nat+tqrst=delay,200\r\n";

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct AtLine {
    AtLine() {
        args.port = "/dev/ttyFAKE7";
        args.baud = 115200;
        args.atbaud = 9600;
        args.detect = 1;
        args.atreset = kAt;
        args.msg_waittime = 2;
    }
    // The line's port as the connect leaves it: open at the line rate. It is
    // the first port the fakes hand out.
    void OpenLinePort() {
        args.ser = line.tLineControl.NewSer(args, args.baud);
        args.ser->SetPortName(args.port);
        args.ser->Open();
    }

    ScriptedPort& Made(std::size_t i) { return *fakes.made.at(i); }

    TestSupport::ManualClock clock;
    FakePorts fakes{clock};
    TestLine line{fakes.Env()};
    SharedDefs::ParaArgs args;
};

TEST(LineAtReset, SkippedUnlessDetectingWithACommand) {
    struct Case {
        std::int64_t detect;
        std::string atreset;
        bool cancelLine;
    } cases[] = {{0, kAt, false}, {3, kAt, false}, {1, "", true}, {2, "", true}};
    for (const auto& c : cases) {
        TestSupport::LogCapture logs;
        AtLine t;
        t.fakes.Next();
        t.OpenLinePort();
        t.args.detect = c.detect;
        t.args.atreset = c.atreset;
        t.line.SetATResetRspStr(B("old"));
        EXPECT_EQ(t.line.BootDetATResetSel(t.args), 0) << c.detect;
        EXPECT_EQ(t.line.GetATResetRspStr(), std::nullopt) << c.detect;
        EXPECT_EQ(t.fakes.made.size(), 1u) << c.detect;
        EXPECT_TRUE(t.args.ser->IsOpen()) << c.detect;
        EXPECT_EQ(logs.Count("BootSyncDetATReset args.atreset empty, cancel atreset"), c.cancelLine ? 1 : 0);
    }
}

// The command at the AT rate, the answer of the first half second, then the
// line's port open again at its own rate with both pins idle.
TEST(LineAtReset, AnswerOfTheFirstHalfSecondIsKeptAndThePortReopens) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::string>> replies;
        Bytes kept;
    } cases[] = {
        {"answer in time, late bytes lost", {{0.2, "OK\r\n"}, {0.7, "late"}}, B("OK\r\n")},
        {"no answer", {}, Bytes{}},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture logs;
        AtLine t;
        t.fakes.Next().Next([&](ScriptedPort& p) {
            p.ExpectWrite(B(kAt));
            for (const auto& [at, text] : c.replies) p.ReplyAt(Seconds(at), B(text));
        });
        t.fakes.Next();
        t.OpenLinePort();
        EXPECT_EQ(t.line.BootDetATResetSel(t.args), 0) << c.name;
        EXPECT_EQ(t.line.GetATResetRspStr(), c.kept) << c.name;

        ScriptedPort& line = t.Made(0);
        ScriptedPort& at = t.Made(1);
        ScriptedPort& back = t.Made(2);
        EXPECT_FALSE(line.IsOpen());
        EXPECT_EQ(at.GetBaudRate(), 9600);
        EXPECT_EQ(at.GetPortName(), "/dev/ttyFAKE7");
        EXPECT_EQ(at.Events(), (std::vector<PortEvent>{{Seconds(0), "DTR", 0}, {Seconds(0), "RTS", 0},
                                                       {Seconds(0), "open", 0}, {Seconds(0.5), "close", 0}}))
            << c.name;
        EXPECT_EQ(t.args.ser->GetBaudRate(), 115200);
        EXPECT_EQ(t.args.ser->GetPortName(), "/dev/ttyFAKE7");
        EXPECT_TRUE(back.IsOpen());
        ASSERT_FALSE(back.Events().empty());
        EXPECT_EQ(back.Events().back(), (PortEvent{Seconds(0.501), "open", 0})) << c.name;
        EXPECT_FALSE(back.GetDTR());
        EXPECT_FALSE(back.GetRTS());
        EXPECT_EQ(logs.Count("ATResetOpen:baud  9600"), 1);
        EXPECT_EQ(logs.Count("ATReset finish"), 1);
        EXPECT_EQ(logs.Count("AT Reset Response 4 bytes "), c.kept.empty() ? 0 : 1);
    }
}

TEST(LineAtReset, OpenFailureAtTheAtRateLeavesAClosedPortAtTheLineRate) {
    struct Case {
        PortFault fault;
        const char* critical;
        int nameLines;
    } cases[] = {
        {PortFault::Open, "\n ATResetOpen:A fatal error occurred: could not open port /dev/ttyFAKE7", 1},
        {PortFault::OpenOther, "\n ATResetOpen:A fatal error occurred", 0},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture logs;
        AtLine t;
        t.fakes.Next().Next({}, c.fault).Next();
        t.OpenLinePort();
        EXPECT_EQ(t.line.BootDetATResetSel(t.args), SharedDefs::ComOpenFailErr);
        EXPECT_EQ(t.fakes.made.size(), 3u);
        EXPECT_EQ(t.args.ser->GetBaudRate(), 115200);
        EXPECT_FALSE(t.args.ser->IsOpen());
        EXPECT_FALSE(t.Made(0).IsOpen());
        EXPECT_EQ(logs.Count(c.critical), 1);
        EXPECT_EQ(logs.Count("args.ser.port :/dev/ttyFAKE7"), c.nameLines);
        EXPECT_EQ(t.line.GetATResetRspStr(), std::nullopt);
        EXPECT_EQ(logs.Count("ATReset finish"), 0);
    }
}

// A failure in the exchange is logged and the reset goes on to reopen the
// line; the answer is as far as the exchange got. The reset then fails with
// its own code, or with the reopen's when the port stays closed.
TEST(LineAtReset, ExchangeFailureStillReopensTheLine) {
    struct Case {
        PortFault fault;
        std::optional<Bytes> kept;
        bool reopenFails;
        int result;
    } cases[] = {
        {PortFault::Write, std::nullopt, false, SharedDefs::ATResetCmdFailErr},
        {PortFault::InWaiting, Bytes{}, false, SharedDefs::ATResetCmdFailErr},
        {PortFault::Write, std::nullopt, true, SharedDefs::ComOpenFailErr},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture logs;
        AtLine t;
        t.fakes.Next()
            .Next(
                [&](ScriptedPort& p) {
                    if (c.fault != PortFault::Write) p.ExpectWrite(B(kAt));
                },
                c.fault)
            .Next({}, c.reopenFails ? PortFault::Open : PortFault::None);
        t.OpenLinePort();
        EXPECT_EQ(t.line.BootDetATResetSel(t.args), c.result);
        EXPECT_EQ(t.line.GetATResetRspStr(), c.kept);
        EXPECT_EQ(logs.Count("\n ATReset except"), 1);
        EXPECT_EQ(logs.Count("ATReset failed(0x2203)"), c.reopenFails ? 0 : 1);
        EXPECT_FALSE(t.Made(1).IsOpen());
        EXPECT_EQ(t.Made(2).IsOpen(), !c.reopenFails);
    }
}

TEST(LineAtReset, CloseAndReopenFailures) {
    {
        TestSupport::LogCapture logs;
        AtLine t;
        t.fakes.Next().Next([](ScriptedPort& p) { p.ExpectWrite(B(kAt)); }, PortFault::Close);
        t.OpenLinePort();
        EXPECT_EQ(t.line.BootDetATResetSel(t.args), SharedDefs::ComOpenFailErr);
        EXPECT_EQ(t.fakes.made.size(), 2u); // no reopen
        EXPECT_EQ(logs.Count("\n ATResetClose:A fatal error occurred: close failed on /dev/ttyFAKE7"), 1);
        EXPECT_EQ(logs.Count("args.ser.port :/dev/ttyFAKE7"), 1);
    }
    {
        TestSupport::LogCapture logs;
        AtLine t;
        t.fakes.Next().Next([](ScriptedPort& p) { p.ExpectWrite(B(kAt)); }).Next({}, PortFault::Open);
        t.OpenLinePort();
        EXPECT_EQ(t.line.BootDetATResetSel(t.args), SharedDefs::ComOpenFailErr);
        EXPECT_EQ(logs.Count("ATReset finish"), 1);
    }
}

// On a port the command holds, the AT rate and the way back go through that
// hold: neither port object takes the port again.
TEST(LineAtReset, GoesThroughTheCommandsHold) {
    AtLine t;
    t.fakes.Next().Next([](ScriptedPort& p) { p.ExpectWrite(B(kAt)).ReplyAt(Seconds(0.1), B("OK\r\n")); }).Next();
    t.args.ser = t.line.tLineControl.NewSer(t.args, t.args.baud);
    t.args.ser->SetPortName(t.args.port);
    ASSERT_EQ(t.line.tLineControl.OpenSer(t.args), 0);
    const auto hold = t.args.ser_hold;
    ASSERT_NE(hold, nullptr);

    EXPECT_EQ(t.line.BootDetATResetSel(t.args), 0);
    ASSERT_EQ(t.fakes.made.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& events = t.Made(i).Events();
        const auto holds = std::count_if(events.begin(), events.end(), [](const PortEvent& e) { return e.what == "hold"; });
        EXPECT_EQ(holds, i == 0 ? 1 : 0) << "port " << i;
    }
    EXPECT_EQ(t.args.ser_hold, hold);
    EXPECT_EQ(t.args.ser->UsedHold(), hold);
    EXPECT_TRUE(t.args.ser->IsOpen());
}

// The host's status call reads the answer while the line's thread writes it:
// each read sees a whole value, never a torn one.
TEST(LineAtReset, AnswerReadFromAnotherThread) {
    AtLine t;
    t.fakes.Next();
    for (int i = 0; i < 50; ++i)
        t.fakes.Next([](ScriptedPort& p) { p.ExpectWrite(B(kAt)).ReplyAt(Seconds(0), B("OK\r\n")); }).Next();
    t.OpenLinePort();
    std::atomic<bool> done{false};
    std::thread host([&] {
        while (!done) {
            const auto rsp = t.line.GetATResetRspStr();
            EXPECT_TRUE(!rsp || rsp->empty() || *rsp == B("OK\r\n"));
        }
    });
    for (int i = 0; i < 50; ++i) EXPECT_EQ(t.line.BootDetATResetSel(t.args), 0);
    done = true;
    host.join();
    EXPECT_EQ(t.line.GetATResetRspStr(), B("OK\r\n"));
}

// The whole road against the simulated board: the command goes out at the
// AT rate and is answered, the board restarts, and the line comes back at
// its own rate, where the boot ROM's banner follows.
TEST(LineAtReset, AgainstTheBoard) {
    TestSupport::SimBoardProcess board({"--detect", "--boot-ms", "700", "--line-baud", "115200", "--atbaud", "9600",
                                        "--at-command", "at+tqrst=delay,200\\r\\nat+tqrst=delay,200\\r\\n",
                                        "--at-reply", "OK\\r\\n"});
    // Its first boot ends before the host opens the port, however busy the
    // machine: the restart's banner is then the second.
    ASSERT_TRUE(board.WaitFor("banner"));
    SharedDefs::SetSerialWarningHandler([](const std::string&) {});
    TestLine line(BurnCore::LineEnv{});
    SharedDefs::ParaArgs args;
    args.port = board.Port();
    args.baud = 115200;
    args.atbaud = 9600;
    args.detect = 1;
    args.atreset = kAt;
    args.msg_waittime = 1;
    args.ser = line.tLineControl.NewSer(args, args.baud);
    args.ser->SetPortName(args.port);
    ASSERT_EQ(line.tLineControl.OpenSer(args), 0);
    ASSERT_TRUE(board.WaitFor("baud"));

    EXPECT_EQ(line.BootDetATResetSel(args), 0);
    EXPECT_EQ(line.GetATResetRspStr(), B("OK\r\n"));
    EXPECT_TRUE(args.ser->IsOpen());
    EXPECT_EQ(args.ser->Read(20).size(), 20u); // the banner after the restart

    // The board logs its banner once the bytes are on the line: the story is
    // read when that last event of it is there.
    ASSERT_TRUE(board.WaitFor("banner", 2));
    // The rate the board reports once the open settles may be the one before
    // the host set its own: the story keeps that report without its rate.
    std::vector<std::string> story;
    for (const auto& e : board.Events()) {
        const std::string name = e["event"];
        if (name == "baud") {
            const bool atOpen = std::find(story.begin(), story.end(), "rate at open") == story.end();
            story.push_back(atOpen ? "rate at open" : "baud " + std::to_string(e["baud"].get<int>()));
        }
        if (name == "at-reset" || name == "power-cycle" || name == "banner") story.push_back(name);
    }
    // One banner before the host came and one after the restart. The port is
    // held throughout: the board sees it opened once, and each rate with the
    // bytes sent at it.
    EXPECT_EQ(story,
              (std::vector<std::string>{"banner", "rate at open", "baud 9600", "at-reset", "power-cycle", "banner"}));
    EXPECT_EQ(board.Events("port-open").size(), 1u);
    EXPECT_TRUE(board.Violations().empty());
}

} // namespace
