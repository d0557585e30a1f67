// The command on a line's assist port: on fake ports for each step and
// failure, and against the simulated board's second pseudo-terminal.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LineTestKit.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/TransPara.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

using namespace LineTest;
using SharedDefs::Bytes;
using SharedDefs::Seconds;
using TestSupport::ScriptedPort;

namespace {

// Copies the string's bytes unchanged into a Bytes buffer, so a UTF-8 literal such as the third
// case's command stays UTF-8 and matches the bytes the fake port expects to be written.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A command's parameters for the assist port: no detection, the command
// configured, the host's record present.
SharedDefs::ParaArgs AssistArgs(const std::string& cmd) {
    SharedDefs::ParaArgs args;
    // BootAssSndPortProc sends only with detect at 0; with detect 1 it returns 0 and never touches
    // the port.
    args.detect = 0;
    // MakeAssistPort hands this rate to NewSer, and the open logs it as "BootAssSndPortOpen:baud
    // 57600" in every case, even when no port object exists.
    args.snd_ass_port_baud = 57600;
    args.tTransPara = std::make_shared<SharedDefs::TransParaClass>();
    // The command that is written; an empty one makes BootAssSndPortProc fail with
    // AssSndComCmdFailErr before the port is opened.
    args.tTransPara->GetTrSubAPara().assist_second_port_cmd = cmd;
    // The host's record, which receives the reply; without it the reply stays only with the line.
    args.tRst2DldInfo = std::make_shared<SharedDefs::Rst2DldInfoClass>();
    return args;
}

// Members are built in declaration order: the clock before the fakes that take it, the fakes
// before the line built on fakes.Env(). Reordering them would hand an unbuilt object to a
// constructor.
struct AssistLine {
    explicit AssistLine(const std::string& cmd = "AT+DLBOOT\r\n") : args(AssistArgs(cmd)) {}
    // The assist port object as the reset-to-download-boot operation makes
    // it: closed, named; the first port the fakes hand out.
    void MakeAssistPort() {
        // NewSer goes through the fakes' factory, so this object is Made(0); fakes.Next must queue
        // its script before this call.
        args.snd_ass_ser = line.tLineControl.NewSer(args, args.snd_ass_port_baud);
        args.snd_ass_ser->SetPortName("/dev/ttyFAKE9");
    }

    // at() throws when fewer ports were made than asked for, so a wrong count fails the test
    // instead of reading past the end.
    ScriptedPort& Made(std::size_t i) { return *fakes.made.at(i); }

    TestSupport::ManualClock clock;
    FakePorts fakes{clock};
    TestLine line{fakes.Env()};
    SharedDefs::ParaArgs args;
};

TEST(LineAssistPort, ReplyOfTheFirstHalfSecondReachesTheHost) {
    struct Case {
        const char* name;
        std::string cmd;
        std::vector<std::pair<double, std::string>> replies;
        Bytes kept;
    } cases[] = {
        {"answer in time", "AT+DLBOOT\r\n", {{0.3, "+DLBOOT: 1\r\n"}, {0.6, "late"}}, B("+DLBOOT: 1\r\n")},
        {"answer too late", "AT+DLBOOT\r\n", {{0.6, "OK\r\n"}}, Bytes{}},
        {"non-ASCII text goes out as UTF-8", "AT+NAME=\xc3\xa9t\xc3\xa9\r\n", {}, Bytes{}},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture logs;
        AssistLine t(c.cmd);
        t.fakes.Next([&](ScriptedPort& p) {
            p.ExpectWrite(B(c.cmd));
            // ReplyAt schedules bytes on the manual clock: at 0.3 they fall inside the half second
            // and are kept; at 0.6 they come after the close at 0.5 and are lost.
            for (const auto& [at, text] : c.replies) p.ReplyAt(Seconds(at), B(text));
        });
        t.MakeAssistPort();
        // The result is 0 whether or not an answer came.
        EXPECT_EQ(t.line.BootAssSndPortProc(t.args), 0) << c.name;
        // With no answer both copies hold an empty buffer, not nullopt.
        EXPECT_EQ(t.args.tRst2DldInfo->GetAssSndPortCmdRspStr(), c.kept) << c.name;
        EXPECT_EQ(t.line.AssSndPortCmdRspStr, c.kept) << c.name;
        ScriptedPort& p = t.Made(0);
        EXPECT_FALSE(p.IsOpen()) << c.name;
        // Opened as it is, without idle pin levels; closed after the half second.
        EXPECT_EQ(p.Events(), (std::vector<TestSupport::PortEvent>{{Seconds(0), "open", 0}, {Seconds(0.5), "close", 0}}))
            << c.name;
        // The clock stands one millisecond past the close.
        EXPECT_EQ(t.clock.Now(), Seconds(0.501)) << c.name;
        EXPECT_EQ(logs.Count("BootAssSndPortOpen:baud  57600"), 1);
        EXPECT_EQ(logs.Count("BootAssSndPortOpen :/dev/ttyFAKE9"), 1);
        EXPECT_EQ(logs.Count("BootAssSndPortCmd finish"), 1);
    }
}

TEST(LineAssistPort, NothingSentWhenDetectingOrWithoutCommand) {
    {
        AssistLine t;
        t.args.detect = 1;
        t.fakes.Next();
        t.MakeAssistPort();
        EXPECT_EQ(t.line.BootAssSndPortProc(t.args), 0);
        EXPECT_TRUE(t.Made(0).Events().empty());
        // The reply stays nullopt, since no exchange took place.
        EXPECT_EQ(t.line.AssSndPortCmdRspStr, std::nullopt);
    }
    {
        TestSupport::LogCapture logs;
        AssistLine t("");
        t.fakes.Next();
        t.MakeAssistPort();
        // An empty command fails with its own code and the port is never opened.
        EXPECT_EQ(t.line.BootAssSndPortProc(t.args), SharedDefs::AssSndComCmdFailErr);
        EXPECT_TRUE(t.Made(0).Events().empty());
        EXPECT_EQ(logs.Count("BootAssSndPortProc assist_second_port_cmd empty, cancel"), 1);
    }
}

TEST(LineAssistPort, OpenFailures) {
    struct Case {
        const char* name;
        bool makePort;
        PortFault fault;
        const char* critical;
        int nameLines;
    } cases[] = {
        {"port error", true, PortFault::Open,
         "\n BootAssSndPortOpen:A fatal error occurred: could not open port /dev/ttyFAKE9", 1},
        {"other failure", true, PortFault::OpenOther, "\n BootAssSndPortOpen:A fatal error occurred", 0},
        {"no port object", false, PortFault::None, "\n BootAssSndPortOpen:A fatal error occurred", 0},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture logs;
        AssistLine t;
        // The port script is queued in every case; the case without a port object leaves it
        // unused.
        t.fakes.Next({}, c.fault);
        if (c.makePort) t.MakeAssistPort();
        EXPECT_EQ(t.line.BootAssSndPortProc(t.args), SharedDefs::AssSndComOpenFailErr) << c.name;
        EXPECT_EQ(logs.Count(c.critical), 1) << c.name;
        // Only the port error also logs the port's name.
        EXPECT_EQ(logs.Count("args.snd_ass_ser.port :/dev/ttyFAKE9"), c.nameLines) << c.name;
        EXPECT_EQ(logs.Count("BootAssSndPortOpen:baud  57600"), 1) << c.name;
        // No exchange is attempted, so the finish line is missing.
        EXPECT_EQ(logs.Count("BootAssSndPortCmd finish"), 0) << c.name;
    }
}

TEST(LineAssistPort, ExchangeFailureClosesThePort) {
    TestSupport::LogCapture logs;
    AssistLine t;
    t.fakes.Next({}, PortFault::Write);
    t.MakeAssistPort();
    // A failed write gives UnknownExceptError, yet the port is closed and the finish line is still
    // logged.
    EXPECT_EQ(t.line.BootAssSndPortProc(t.args), SharedDefs::UnknownExceptError);
    EXPECT_FALSE(t.Made(0).IsOpen());
    EXPECT_EQ(logs.Count("\n BootAssSndPortCmd except"), 1);
    EXPECT_EQ(logs.Count("BootAssSndPortCmd finish"), 1);
}

TEST(LineAssistPort, WithoutHostRecordTheReplyStaysWithTheLine) {
    TestSupport::LogCapture logs;
    AssistLine t;
    // Dropping the host record leaves the reply on the line; the failed store is logged and the
    // result stays 0.
    t.args.tRst2DldInfo.reset();
    t.fakes.Next([](ScriptedPort& p) { p.ExpectWrite(B("AT+DLBOOT\r\n")).ReplyAt(Seconds(0.1), B("OK")); });
    t.MakeAssistPort();
    EXPECT_EQ(t.line.BootAssSndPortProc(t.args), 0);
    EXPECT_EQ(t.line.AssSndPortCmdRspStr, B("OK"));
    EXPECT_EQ(logs.Count("BootAssSndPortCmdRspCheck  tRst2DldInfo except"), 1);
}

// The command on the board's second pseudo-terminal, at the assist rate.
TEST(LineAssistPort, AgainstTheBoard) {
    TestSupport::TempDir dir;
    const std::string assist = dir.Path("assist");
    // The reply is passed with escaped CR LF, and the test expects real CR LF bytes back.
    TestSupport::SimBoardProcess board({"--assist-link", assist, "--assist-reply", "+DLBOOT: 1\\r\\n"});
    SharedDefs::SetSerialWarningHandler([](const std::string&) {});
    // An empty LineEnv means real serial ports, not fakes.
    TestLine line(BurnCore::LineEnv{});
    SharedDefs::ParaArgs args = AssistArgs("AT+DLBOOT\r\n");
    args.snd_ass_ser = line.tLineControl.NewSer(args, args.snd_ass_port_baud);
    args.snd_ass_ser->SetPortName(assist);
    EXPECT_EQ(line.BootAssSndPortProc(args), 0);
    EXPECT_EQ(args.tRst2DldInfo->GetAssSndPortCmdRspStr(), B("+DLBOOT: 1\r\n"));
    EXPECT_FALSE(args.snd_ass_ser->IsOpen());
    // The board's records of what came in on the assist link; exactly one command at the assist
    // rate must arrive.
    const auto commands = board.Await("assist");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["text"], "AT+DLBOOT\r\n");
    EXPECT_EQ(commands[0]["baud"], 57600);
    // The message after << is evaluated only on failure, so front() is called only when a
    // violation exists.
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

} // namespace
