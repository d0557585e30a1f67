// The port's timeouts: reads, writes and drains keep to deadlines on the
// port's clock, and a write or drain that cannot complete fails instead of
// blocking for ever.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SerialPortInternal.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/PtyPair.h"

using namespace std::chrono_literals;
using SharedDefs::MakeSerialPort;
using SharedDefs::Seconds;
using SharedDefs::SerialPortError;
using SharedDefs::Bytes;

namespace {

class SerialPortTimeoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pseudo-terminal's "no modem lines" warning is not under test here.
        SharedDefs::SetSerialWarningHandler([](const std::string&) {});
    }
    void TearDown() override { SharedDefs::SetSerialWarningHandler(nullptr); }

    TestSupport::PtyPair pty;
};

// The far end never reads: once the pseudo-terminal's buffers are full the
// write can go no further and must give up within its timeout.
TEST_F(SerialPortTimeoutTest, AWriteThePeerNeverTakesFailsNamingThePort) {
    auto port = MakeSerialPort(pty.SlavePath(), 115200, 100ms);
    port->SetWriteTimeout(Seconds(0.3));
    port->Open();
    const Bytes lots(1 << 20, 0x5a);

    const auto start = std::chrono::steady_clock::now();
    try {
        port->Write(lots);
        FAIL() << "a write of 1 MiB that nobody reads completed";
    } catch (const SerialPortError& e) {
        EXPECT_EQ(e.SysErrno(), ETIMEDOUT);
        EXPECT_THAT(e.what(), ::testing::HasSubstr(pty.SlavePath()));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("write timeout"));
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 290ms);
    EXPECT_LT(took, 3s);

    // The port is still usable: reads work, and the far end gets what went out.
    pty.Send({0x42});
    EXPECT_EQ(port->Read(1), Bytes{0x42});
    EXPECT_EQ(pty.Receive(16), Bytes(16, 0x5a));
}

TEST_F(SerialPortTimeoutTest, AWriteWithRoomIsNotHeldToAZeroTimeout) {
    auto port = MakeSerialPort(pty.SlavePath(), 115200, 100ms);
    port->SetWriteTimeout(Seconds(0));
    port->Open();
    EXPECT_EQ(port->Write(Bytes{1, 2, 3}), 3u);
    EXPECT_EQ(pty.Receive(3), (Bytes{1, 2, 3}));
}

// Unset, the write timeout follows the write: its time on the wire at the
// baud rate, 10 bits a byte, plus a margin. Set, it is fixed.
TEST(SerialPortWriteTimeout, FollowsLengthAndBaudRateUnlessSet) {
    const double margin = SharedDefs::gWriteTimeMargin.count();
    struct Case {
        std::size_t bytes;
        int baud;
        double expected;
    } cases[] = {
        {0, 115200, margin},
        {11520, 115200, 1.0 + margin},
        {96000, 9600, 100.0 + margin},
        {3200000, 3200000, 10.0 + margin},
    };
    auto port = MakeSerialPort("/dev/unused");
    for (const auto& c : cases) {
        port->SetBaudRate(c.baud);
        EXPECT_DOUBLE_EQ(port->WriteTimeoutFor(c.bytes).count(), c.expected)
            << c.bytes << " bytes at " << c.baud;
    }

    port->SetWriteTimeout(Seconds(0.5));
    EXPECT_DOUBLE_EQ(port->WriteTimeoutFor(1 << 20).count(), 0.5);
    EXPECT_THROW(port->SetWriteTimeout(Seconds(-1)), std::invalid_argument);
    EXPECT_EQ(port->GetWriteTimeout(), Seconds(0.5)); // a refused value changes nothing
    port->SetWriteTimeout(std::nullopt);
    EXPECT_DOUBLE_EQ(port->WriteTimeoutFor(0).count(), margin);
}

// The read deadline is taken on the port's clock, and a read that runs out
// tells the clock: a manual clock ends exactly at the deadline. The port comes
// from the tool's factory, as a line gets it, on the line's clock.
TEST_F(SerialPortTimeoutTest, ReadTimesItsWaitOnThePortsClock) {
    TestSupport::ManualClock clock(Seconds(100));
    const SharedDefs::PortFactory factory = MakeSerialPort;
    auto port = factory(pty.SlavePath(), 115200, 50ms, clock);
    port->Open();

    EXPECT_TRUE(port->Read(4).empty());
    EXPECT_DOUBLE_EQ(clock.Now().count(), 100.05);

    pty.Send({1, 2, 3, 4});
    EXPECT_EQ(port->Read(4), (Bytes{1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(clock.Now().count(), 100.05); // no wait ran out

    pty.Send({5});
    EXPECT_EQ(port->Read(2), Bytes{5});
    EXPECT_DOUBLE_EQ(clock.Now().count(), 100.1);
}

} // namespace

namespace {

// A queue that empties after a number of looks, or never (SIZE_MAX looks).
struct FakeQueue {
    std::size_t bytes;
    std::size_t emptyAfter;
    std::size_t looks = 0;
    std::size_t operator()() { return ++looks > emptyAfter ? 0 : bytes; }
};

// Draining is ours, on the port's clock: it ends when the queue is empty and
// raises, naming the port, once the write timeout has passed.
TEST(SerialPortDrain, EndsWhenTheQueueEmptiesOrFailsAtItsLimit) {
    TestSupport::ManualClock clock;
    FakeQueue quick{100, 3};
    SharedDefs::detail::DrainWithin("/dev/ttyQ0", std::ref(quick), 115200, Seconds(2), clock);
    EXPECT_EQ(quick.looks, 4u);
    // 100 bytes take 8.7 ms on the wire: the port is looked at again after that.
    EXPECT_NEAR(clock.Now().count(), 3 * 1000.0 / 115200, 1e-9);

    FakeQueue empty{100, 0};
    SharedDefs::detail::DrainWithin("/dev/ttyQ0", std::ref(empty), 115200, Seconds(2), clock);
    EXPECT_EQ(empty.looks, 1u);

    FakeQueue wedged{1 << 20, SIZE_MAX};
    const Seconds start = clock.Now();
    try {
        SharedDefs::detail::DrainWithin("/dev/ttyQ0", std::ref(wedged), 115200, Seconds(2.5), clock);
        FAIL() << "a queue that never empties was drained";
    } catch (const SerialPortError& e) {
        EXPECT_EQ(e.SysErrno(), ETIMEDOUT);
        EXPECT_THAT(e.what(), ::testing::HasSubstr("/dev/ttyQ0"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("drain timeout"));
    }
    EXPECT_DOUBLE_EQ((clock.Now() - start).count(), 2.5);
    EXPECT_GE(wedged.looks, 51u) << "50 ms apart at most";
}

// On a real port the bound is the port's write timeout; a queue the driver
// has sent drains at once, without a sleep.
TEST_F(SerialPortTimeoutTest, DrainOfASentQueueTakesNoTime) {
    TestSupport::ManualClock clock;
    auto port = MakeSerialPort(pty.SlavePath(), 115200, 100ms, clock);
    port->Open();
    port->Write(Bytes{1, 2, 3});
    port->Drain();
    EXPECT_EQ(clock.Now(), Seconds(0));
    EXPECT_EQ(pty.Receive(3), (Bytes{1, 2, 3}));
}

} // namespace
