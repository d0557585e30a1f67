// Pin helpers, forced resets and the standalone test's run.
#include <map>

#include "ProbeFixture.h"
#include "ProxyPort.h"
#include "RomProbe/BoardPins.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/PtyPair.h"

namespace RomProbeTest {
namespace {

using namespace SharedDefs;
using TestSupport::PortEvent;
using TestSupport::ScriptedPort;

// Hands out scripted ports by name, made on first request, and records the
// settings each was made with.
class Board : public ProbeLine {
protected:
    // Becomes the 4 s read timeout seen on the reset port.
    Board() { args.msg_waittime = 4; }

    // The name "missing" throws SerialPortError. Repeated names share one ScriptedPort, so events
    // add up across calls, yet each call is still recorded in made. A ProxyPort is returned so the
    // test can inspect the port after the code under test drops it.
    PortFactory Factory() {
        return [this](const std::string& name, int baud, Seconds timeout, Clock& clk) -> std::unique_ptr<SerialPort> {
            if (name == "missing") throw SerialPortError("no such port " + name);
            auto& p = ports[name];
            if (!p) p = std::make_shared<ScriptedPort>(clk, name, baud, timeout);
            made.push_back(name);
            return std::make_unique<ProxyPort>(p);
        };
    }
    // Ports by name; these outlive the proxies handed out.
    std::map<std::string, std::shared_ptr<ScriptedPort>> ports;
    // Every name requested, in order, including repeats.
    std::vector<std::string> made;
};

// Value 0 asserts a line, while 1 and 2 release it.
TEST(Pins, LevelsFollowTheInverseOfTheirLines) {
    TestSupport::ManualClock clock;
    ScriptedPort p(clock);
    p.Open();
    for (const auto& [val, asserted] : std::vector<std::pair<int, bool>>{{0, true}, {1, false}, {2, false}}) {
        RomProbe::SetDTRSignal(p, val);
        RomProbe::SetRTSSignal(p, val);
        EXPECT_EQ(p.GetDTR(), asserted);
        EXPECT_EQ(p.GetRTS(), asserted);
    }
    // The reset pin is driven through DTR and the boot pin through RTS; low means the line is
    // asserted.
    RomProbe::SetRstPinLow(p);
    EXPECT_TRUE(p.GetDTR());
    RomProbe::SetBootPinLow(p);
    EXPECT_TRUE(p.GetRTS());
    RomProbe::SetRstPinHigh(p);
    RomProbe::SetBootPinHigh(p);
    EXPECT_FALSE(p.GetDTR() || p.GetRTS());
}

// Both lines are released before open. DTR is then asserted at 0 s, released at 1 s, and the port
// is closed. Baud is 115200 and the timeout comes from msg_waittime.
TEST_F(Board, FastResetHoldsTheResetPinLowForOneSecond) {
    EXPECT_EQ(RomProbe::ResetBoardForceFast(args, "COM30", Factory(), clock), 0);
    const auto& p = *ports.at("COM30");
    const std::vector<PortEvent> want = {{Seconds(0), "DTR", 0}, {Seconds(0), "RTS", 0}, {Seconds(0), "open", 0},
                                         {Seconds(0), "DTR", 1}, {Seconds(1), "DTR", 0}, {Seconds(1), "close", 0}};
    EXPECT_EQ(p.Events(), want);
    EXPECT_EQ(p.GetTimeout(), Seconds(4));
    EXPECT_EQ(p.GetBaudRate(), 115200);
    EXPECT_FALSE(logs.Contains("BDet,Ser"));
}

// Uses the real factory. The failure gives ComOpenFailErr and exactly one critical line, which
// starts with the component's tag and the fatal-error text.
TEST_F(Board, FastResetOnAMissingPort) {
    EXPECT_EQ(RomProbe::ResetBoardForceFast(args, "/nonexistent/COM30", MakeSerialPort, clock), ComOpenFailErr);
    EXPECT_TRUE(logs.Contains("args.ser.port :/nonexistent/COM30"));
    const auto critical = logs.At(Journal::Level::Critical);
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].rfind("[RomProbe]    \n A fatal error occurred: ", 0), 0u) << critical[0];
}

// A pty opens but cannot pulse modem lines. The result is still ComOpenFailErr, and the port must
// be closed again afterwards.
TEST_F(Board, FastResetOnAPortWithoutModemLinesReportsTheFailedPulse) {
    TestSupport::PtyPair pty;
    EXPECT_EQ(RomProbe::ResetBoardForceFast(args, pty.SlavePath(), MakeSerialPort, clock), ComOpenFailErr);
    EXPECT_TRUE(logs.Contains("ResetBoard fail"));
    EXPECT_TRUE(ProbePortFree(pty.SlavePath())); // closed again
}

// Only the old port's name is used: a new port is made and stored in args.ser, pulsed and closed,
// while the old port sees no events.
TEST_F(Board, ForcedResetPulsesThePortItOpensInPlaceOfTheRecords) {
    ScriptedPort old(clock, "COM7");
    EXPECT_EQ(RomProbe::ResetBoardForce(args, old, Factory(), clock), 0);
    ASSERT_EQ(made, std::vector<std::string>{"COM7"});
    EXPECT_EQ(args.ser->GetPortName(), "COM7");
    EXPECT_FALSE(args.ser->IsOpen());
    const std::vector<PortEvent> want = {{Seconds(0), "open", 0}, {Seconds(0), "DTR", 1}, {Seconds(1), "DTR", 0},
                                         {Seconds(1), "close", 0}};
    EXPECT_EQ(ports.at("COM7")->Events(), want);
    EXPECT_TRUE(old.Events().empty());
    EXPECT_TRUE(logs.Contains("BDet,SerOpen->args.ser.port :COM7"));
    EXPECT_TRUE(logs.Contains("BDet,SerClose->args.ser.port :COM7"));
}

// The reset port COM30 is made first, then the detection port. The detection port's first event is
// at 1 s, after the one-second reset pulse, and it is closed at the end.
TEST_F(Board, DetectTestResetsThenDetectsOnItsOwnPort) {
    args.port = "ttyDET";
    args.detect = 2;
    args.ser.reset();
    ports["ttyDET"] = std::make_shared<ScriptedPort>(clock, "ttyDET");
    auto& det = *ports["ttyDET"];
    det.Reply({0xEE}); // stale input, discarded before the first probe
    det.ExpectWrite(Probe(0xC1)).Reply(Answer(0xC1));
    det.ExpectWrite(kPreamble);
    det.ExpectWrite(kPreamble).Reply(kEstablished);
    EXPECT_EQ(engine.BoardDetectTest(args, "COM30", Factory()), 0);
    EXPECT_EQ(made, (std::vector<std::string>{"COM30", "ttyDET"}));
    const auto& ev = det.Events();
    ASSERT_GE(ev.size(), 4u);
    EXPECT_EQ(ev[0], (PortEvent{Seconds(1), "DTR", 0}));
    EXPECT_EQ(ev[1], (PortEvent{Seconds(1), "RTS", 0}));
    EXPECT_EQ(ev[2], (PortEvent{Seconds(1), "open", 0}));
    EXPECT_EQ(ev.back().what, "close");
}

// The empty reset name is accepted by the factory. Only a missing reset port is reported through
// resetFailed, and in that case no detection port is made.
TEST_F(Board, DetectTestFailures) {
    struct Case {
        const char* name;
        std::string resetPort, port;
        std::int64_t detect;
        int result;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"reset port missing", "missing", "ttyDET", 2, ComOpenFailErr, "BoardDetectTest serial reset board failed"},
        {"detection port missing", "", "missing", 2, ComOpenFailErr, "BoardDetectTest serial init  fail"},
        {"no detection mode", "", "ttyDET", 0, BootSyncDetFailErr, "RomProbeProc start "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ports.clear();
        made.clear();
        logs.clear();
        args.port = c.port;
        args.detect = c.detect;
        bool resetFailed = true;
        // resetFailed starts true, so a call that never writes it fails the check for the two
        // later cases.
        EXPECT_EQ(engine.BoardDetectTest(args, c.resetPort, Factory(), &resetFailed), c.result);
        EXPECT_EQ(resetFailed, c.resetPort == "missing") << "the failure is told as the reset's";
        EXPECT_TRUE(logs.Contains(c.line)) << logs.Text();
        if (c.resetPort == "missing") {
            EXPECT_TRUE(made.empty()); // no detection port was made
        }
        // Every port made, whatever the outcome, must be left closed.
        for (const auto& [name, p] : ports) EXPECT_FALSE(p->IsOpen()) << name;
    }
}

} // namespace
} // namespace RomProbeTest
