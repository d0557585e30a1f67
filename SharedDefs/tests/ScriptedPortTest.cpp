// The scripted fake port and its manual clock: exchanges as protocol code
// runs them, timeouts and pauses that cost no real time, and script
// mismatches reported as readable test failures.
#include <chrono>
#include <memory>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/HexDiff.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/ScriptedPort.h"

using namespace std::chrono_literals;
using SharedDefs::Seconds;
using TestSupport::ManualClock;
using TestSupport::PortEvent;
using TestSupport::ScriptedPort;
using SharedDefs::Bytes;

namespace {

// A command exchange as a line runs it: send, wait for the reply, and after a
// reply that did not come pause before the next attempt.
Bytes Exchange(SharedDefs::SerialPort& port, SharedDefs::Clock& clock, const Bytes& command,
               std::size_t replyLength, int attempts, Seconds pause) {
    for (int i = 0; i < attempts; ++i) {
        if (i > 0) clock.SleepFor(pause);
        port.Write(command);
        Bytes reply = port.Read(replyLength);
        if (reply.size() == replyLength) return reply;
    }
    return {};
}

// A line gets its port from a factory; the test's factory hands out a fake
// port with the settings the line asked for, scripted by the test.
TEST(ScriptedPortExchange, TimeoutsAndPausesCostNoRealTime) {
    ManualClock clock;
    ScriptedPort* fake = nullptr;
    SharedDefs::PortFactory factory = [&](const std::string& name, int baud, Seconds timeout,
                                          SharedDefs::Clock& c) {
        auto port = std::make_unique<ScriptedPort>(c, name, baud, timeout);
        fake = port.get();
        port->ExpectWrite({0xAA, 0x01}); // the first send is never answered
        port->ExpectWrite({0xAA, 0x01});
        port->Reply({0x55, 0x81, 0x00});
        return port;
    };

    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<SharedDefs::SerialPort> port = factory("/dev/ttyLINE3", 921600, 5s, clock);
    port->Open();
    EXPECT_EQ(Exchange(*port, clock, {0xAA, 0x01}, 3, 3, 1s), (Bytes{0x55, 0x81, 0x00}));
    port->Close();
    const auto realTime = std::chrono::steady_clock::now() - start;

    EXPECT_DOUBLE_EQ(clock.Now().count(), 6.0); // one 5 s read timeout, one 1 s pause
    EXPECT_LT(realTime, 500ms);
    EXPECT_EQ(fake->GetPortName(), "/dev/ttyLINE3");
    EXPECT_EQ(fake->GetBaudRate(), 921600);
    EXPECT_EQ(fake->Events(),
              (std::vector<PortEvent>{{Seconds(0), "open", 0}, {Seconds(6), "close", 0}}));
}

TEST(ScriptedPort, WritesMatchAsOneStreamAndRepliesComeInOrder) {
    ManualClock clock;
    ScriptedPort port(clock, "/dev/ttyFAKE0", 115200, 2s);
    port.ExpectWrite({1, 2, 3}).Reply({0xA1});
    port.ExpectWrite({4, 5}).Reply({0xB1, 0xB2});
    port.Open();

    // A reply is not there before the write it answers.
    EXPECT_TRUE(port.Read(1).empty());
    EXPECT_DOUBLE_EQ(clock.Now().count(), 2.0);

    // However the writes are split, even across scripted steps.
    port.Write(Bytes{1});
    EXPECT_EQ(port.InWaiting(), 0u);
    port.Write(Bytes{2, 3, 4, 5});
    EXPECT_EQ(port.InWaiting(), 3u);
    EXPECT_EQ(port.Read(2), (Bytes{0xA1, 0xB1}));
    EXPECT_EQ(port.Read(5), Bytes{0xB2});
    EXPECT_DOUBLE_EQ(clock.Now().count(), 4.0); // the second read ran out

    port.SetTimeout(0s);
    EXPECT_TRUE(port.Read(1).empty());
    EXPECT_DOUBLE_EQ(clock.Now().count(), 4.0);
}

TEST(ScriptedPort, TimedRepliesArriveWhenTheClockGetsThere) {
    ManualClock clock;
    ScriptedPort port(clock);
    port.ReplyAt(3s, {0x10}).ReplyAt(4s, {0x20});
    port.Open();

    struct Step {
        Seconds timeout;
        std::size_t n;
        Bytes got;
        double clockAfter;
    } steps[] = {
        {1s, 1, {}, 1.0},        // too early: the whole timeout passes
        {5s, 1, {0x10}, 3.0},    // waits for it, and no longer
        {5s, 2, {0x20}, 8.0},    // the last reply, then the timeout runs out
    };
    for (const auto& s : steps) {
        port.SetTimeout(s.timeout);
        EXPECT_EQ(port.Read(s.n), s.got);
        EXPECT_DOUBLE_EQ(clock.Now().count(), s.clockAfter);
    }
}

TEST(ScriptedPort, FlushInputDropsRepliesThatCameAndKeepsLaterOnes) {
    ManualClock clock;
    ScriptedPort port(clock, "/dev/ttyFAKE0", 115200, 1s);
    port.Reply({1, 2}).ReplyAt(1s, {3});
    port.Open();
    port.FlushInput();
    EXPECT_EQ(port.Read(2), Bytes{3});
}

TEST(ScriptedPort, RecordsLineAndRateChangesWithTheirTime) {
    ManualClock clock;
    ScriptedPort port(clock);
    port.SetDTR(false);
    port.Open();
    clock.Advance(0.5s);
    port.SetDTR(true);
    port.SetRTS(false);
    port.SetBaudRate(3000000);
    port.Close();
    EXPECT_EQ(port.Events(), (std::vector<PortEvent>{{Seconds(0), "DTR", 0},
                                                     {Seconds(0), "open", 0},
                                                     {Seconds(0.5), "DTR", 1},
                                                     {Seconds(0.5), "RTS", 0},
                                                     {Seconds(0.5), "baud", 3000000},
                                                     {Seconds(0.5), "close", 0}}));
}

TEST(ScriptedPort, AClosedPortRefusesIoAsARealOneDoes) {
    ManualClock clock;
    ScriptedPort port(clock);
    EXPECT_THROW(port.Read(1), SharedDefs::SerialPortError);
    EXPECT_THROW(port.Write(Bytes{1}), SharedDefs::SerialPortError);
    port.Open();
    EXPECT_THROW(port.Open(), SharedDefs::SerialPortError);
    EXPECT_THROW(port.SetPortName("/dev/other"), SharedDefs::SerialPortError);
}

// Departures from the script fail the test once, with a diff that shows where.
TEST(ScriptedPortMismatch, AWrongByteFailsOnceWithAHexDiff) {
    EXPECT_NONFATAL_FAILURE(
        {
            ManualClock clock;
            ScriptedPort port(clock, "/dev/ttyFAKE0", 115200, 1s);
            port.ExpectWrite({0x7e, 0x01, 0x02, 0x03}).Reply({0x99});
            port.ExpectWrite({0x7e, 0x04});
            port.Open();
            port.Write(Bytes{0x7e, 0x01});
            port.Write(Bytes{0x7f, 0x03}); // the third byte is wrong
            EXPECT_TRUE(port.Read(1).empty()); // the peer does not answer it
            port.Write(Bytes{0x7e, 0x04});     // nor anything after it
            EXPECT_TRUE(port.Read(1).empty());
        },
        "write on /dev/ttyFAKE0 differs from the script: bytes differ at offset 2 (expected 4 "
        "bytes, got 4)\n  expected: 7e 01 [02] 03\n  actual:   7e 01 [7f] 03");
}

TEST(ScriptedPortMismatch, UnexpectedAndMissingWritesFail) {
    EXPECT_NONFATAL_FAILURE(
        {
            ManualClock clock;
            ScriptedPort port(clock);
            port.Open();
            port.Write(Bytes{0x31, 0x32});
        },
        "unexpected write on /dev/ttyFAKE0 after the script's writes");
    EXPECT_NONFATAL_FAILURE(
        {
            ManualClock clock;
            ScriptedPort port(clock);
            port.ExpectWrite({1, 2, 3});
            port.Open();
            port.Write(Bytes{1});
        },
        "scripted write on /dev/ttyFAKE0 never made: bytes differ at offset 1 (expected 3 "
        "bytes, got 1)");
}

TEST(HexDiff, ShowsWhereTwoByteStringsPart) {
    Bytes longer(40);
    for (std::size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<std::uint8_t>(i);
    Bytes changed = longer;
    changed[20] = 0xff;
    const Bytes prefix(longer.begin(), longer.begin() + 3);

    struct Case {
        const char* what;
        Bytes expected, actual;
        std::string diff;
    } cases[] = {
        {"equal", longer, longer, ""},
        {"both empty", {}, {}, ""},
        {"a changed byte, far in",
         longer,
         changed,
         "bytes differ at offset 20 (expected 40 bytes, got 40)\n"
         "  expected:... 0c 0d 0e 0f 10 11 12 13 [14] 15 16 17 18 19 1a 1b 1c ...\n"
         "  actual:  ... 0c 0d 0e 0f 10 11 12 13 [ff] 15 16 17 18 19 1a 1b 1c ..."},
        {"cut short", longer, prefix,
         "bytes differ at offset 3 (expected 40 bytes, got 3)\n"
         "  expected: 00 01 02 [03] 04 05 06 07 08 09 0a 0b ...\n"
         "  actual:   00 01 02 [--]"},
        {"nothing expected", {}, {0xab},
         "bytes differ at offset 0 (expected 0 bytes, got 1)\n"
         "  expected: [--]\n"
         "  actual:   [ab]"},
    };
    for (const auto& c : cases) EXPECT_EQ(TestSupport::HexDiff(c.expected, c.actual), c.diff) << c.what;
}

} // namespace
