// The POSIX serial port end to end on a pseudo-terminal pair.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SerialPortInternal.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/PtyPair.h"

using namespace std::chrono_literals;
using SharedDefs::MakeSerialPort;
using SharedDefs::SerialPort;
using SharedDefs::SerialPortError;
using SharedDefs::Bytes;

namespace {

// Each test gets a fresh pseudo-terminal pair, and a port on its slave side made with 115200 baud
// and a 200 ms timeout, still closed.
class SerialPortPosixTest : public ::testing::Test {
protected:
    TestSupport::PtyPair pty;
    std::unique_ptr<SerialPort> port = MakeSerialPort(pty.SlavePath(), 115200, 200ms);

    // The cast relies on MakeSerialPort returning the POSIX implementation.
    int Fd() const { return static_cast<SharedDefs::detail::PosixSerialPort&>(*port).Fd(); }

    // Waits until the port has n bytes waiting (the pty delivers at once, but
    // asynchronously); bounded for a test that would otherwise hang.
    void AwaitInput(std::size_t n) {
        // Polls every 1 ms for up to 10000 tries, about 10 s. The assert then fails the test
        // instead of letting it wait forever.
        for (int i = 0; i < 10000 && port->InWaiting() < n; ++i) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(port->InWaiting(), n);
    }
};

// Collects what port objects warn about while a test runs.
class WarningSink {
public:
    WarningSink() {
        SharedDefs::SetSerialWarningHandler([this](const std::string& t) { texts.push_back(t); });
    }
    // Removes the handler so that later tests do not push into a sink that no longer exists.
    ~WarningSink() { SharedDefs::SetSerialWarningHandler(nullptr); }
    std::vector<std::string> texts;
};

TEST_F(SerialPortPosixTest, MadeClosedWithItsSettingsAndAddedFields) {
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(port->GetPortName(), pty.SlavePath());
    EXPECT_EQ(port->GetBaudRate(), 115200);
    EXPECT_DOUBLE_EQ(port->GetTimeout().count(), 0.2);
    // These fields start at zero and unset on a new port.
    EXPECT_EQ(port->step, 0);
    EXPECT_FALSE(port->rom_vcom_flag.has_value());
    EXPECT_THROW(port->Read(1), SerialPortError);
    EXPECT_THROW(port->Write(Bytes{1}), SerialPortError);
    // Called only to show that it does not throw.
    port->Close(); // closing a closed port does nothing
}

TEST_F(SerialPortPosixTest, CarriesEveryByteUnchangedBothWays) {
    port->Open();
    // Bytes a cooked terminal would translate, swallow or act on.
    const Bytes tricky = {0x00, 0x03, 0x04, 0x0a, 0x0d, 0x11, 0x13, 0x1a, 0x7f, 0xff, 0x80};
    pty.Send(tricky);
    EXPECT_EQ(port->Read(tricky.size()), tricky);

    EXPECT_EQ(port->Write(tricky), tricky.size());
    port->Drain();
    EXPECT_EQ(pty.Receive(tricky.size()), tricky);

    Bytes big(20000);
    // Each byte is i*7 cut to 8 bits, so the pattern is not all one value. For example, i = 40
    // gives 280, stored as 0x18.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    // The far end reads on its own thread while Write runs, so a write larger than the terminal
    // can buffer still gets drained and can finish.
    std::thread far([&] { EXPECT_EQ(pty.Receive(big.size(), 5000ms), big); });
    EXPECT_EQ(port->Write(big), big.size());
    far.join();
}

TEST_F(SerialPortPosixTest, ReadReturnsWhatArrivedBeforeTheTimeout) {
    port->SetTimeout(150ms);
    port->Open();
    pty.Send({1, 2});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port->Read(5), (Bytes{1, 2}));
    auto waited = std::chrono::steady_clock::now() - start;
    // 140 ms leaves slack below the 150 ms timeout, since only two of five bytes came and the read
    // waited the whole timeout.
    EXPECT_GE(waited, 140ms);
    EXPECT_LT(waited, 1000ms);

    // Bytes that come in during the wait count too.
    std::thread late([&] {
        std::this_thread::sleep_for(30ms);
        pty.Send({3, 4, 5});
    });
    port->SetTimeout(2s);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(port->Read(3), (Bytes{3, 4, 5}));
    // Read returns as soon as all 3 bytes are in, well before the 2 s timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms); // no wait once complete
    late.join();

    // Timeout zero: what is there, at once.
    port->SetTimeout(0s);
    // Nothing is waiting yet, so a zero timeout gives an empty result at once.
    EXPECT_TRUE(port->Read(4).empty());
    pty.Send({9});
    AwaitInput(1);
    EXPECT_EQ(port->Read(4), Bytes{9});
}

class SerialPortBaudTest : public ::testing::TestWithParam<int> {};

TEST_P(SerialPortBaudTest, AnyRateReachesTheDriverAtOpenAndWhileOpen) {
    TestSupport::PtyPair pty;
    auto port = MakeSerialPort(pty.SlavePath(), GetParam(), 100ms);
    port->Open();
    int fd = static_cast<SharedDefs::detail::PosixSerialPort&>(*port).Fd();
    EXPECT_EQ(SharedDefs::detail::ReadTermiosBaud(fd), GetParam());

    // Changing the rate while the port is open must reach the driver at once, and it is set back
    // to the parameter afterwards to check the way back.
    port->SetBaudRate(3200000);
    EXPECT_EQ(SharedDefs::detail::ReadTermiosBaud(fd), 3200000);
    EXPECT_EQ(port->GetBaudRate(), 3200000);
    port->SetBaudRate(GetParam());
    EXPECT_EQ(SharedDefs::detail::ReadTermiosBaud(fd), GetParam());
}

// The list mixes common rates with uncommon ones, such as 250000 and 1234567.
INSTANTIATE_TEST_SUITE_P(StandardAndCustom, SerialPortBaudTest,
                         ::testing::Values(9600, 115200, 921600, 1500000, 3200000, 250000,
                                           1234567));

TEST_F(SerialPortPosixTest, RefusesInvalidSettings) {
    EXPECT_THROW(port->SetBaudRate(0), std::invalid_argument);
    EXPECT_THROW(port->SetTimeout(SharedDefs::Seconds(-1)), std::invalid_argument);
    EXPECT_THROW(MakeSerialPort("x", -5), std::invalid_argument);
    // A refused rate leaves the earlier rate in place.
    EXPECT_EQ(port->GetBaudRate(), 115200);
}

TEST_F(SerialPortPosixTest, ExclusiveOpenRefusesASecondOpener) {
    port->Open();
    auto second = MakeSerialPort(pty.SlavePath(), 115200, 100ms);
    try {
        second->Open();
        FAIL() << "second open succeeded";
    } catch (const SerialPortError& e) {
        // Being refused by another opener in this process shows as EBUSY, and the message carries
        // the port's name.
        EXPECT_EQ(e.SysErrno(), EBUSY);
        EXPECT_THAT(e.what(), ::testing::HasSubstr(pty.SlavePath()));
    }
    EXPECT_FALSE(second->IsOpen());
    EXPECT_THROW(port->Open(), SerialPortError); // already open

    port->Close();
    EXPECT_NO_THROW(second->Open());
    // Destroying the open port frees the device, so the first port can open again.
    second.reset(); // releasing an open port closes it
    EXPECT_NO_THROW(port->Open());
}

TEST_F(SerialPortPosixTest, RefusesAPortLockedByAnotherOpenerOfThisTool) {
    // Another process of this tool holds the port: its flock is on the node.
    int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    // An exclusive flock on the node is enough to make Open refuse, even though this descriptor
    // was not opened through a port object.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_THROW(port->Open(), SerialPortError);
    ::close(other);
    EXPECT_NO_THROW(port->Open());
}

TEST_F(SerialPortPosixTest, FlushInputDiscardsAndInWaitingCounts) {
    port->Open();
    EXPECT_EQ(port->InWaiting(), 0u);
    pty.Send({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    AwaitInput(10);
    port->FlushInput();
    EXPECT_EQ(port->InWaiting(), 0u);
    // The short timeout keeps the empty read after the flush quick.
    port->SetTimeout(20ms);
    EXPECT_TRUE(port->Read(10).empty());

    pty.Send({42});
    EXPECT_EQ(port->Read(1), Bytes{42}); // the port still works after a flush

    port->Write(Bytes{1, 2, 3});
    port->FlushOutput();
    port->Drain();
    // After a flush and a drain, nothing is left waiting to go out.
    EXPECT_EQ(port->OutWaiting(), 0u);
}

TEST_F(SerialPortPosixTest, MissingModemLinesWarnOnceAtOpenButFailWhenAskedFor) {
    WarningSink warnings;
    // On a closed port the levels are only stored, and they are applied when it opens.
    port->SetDTR(false); // closed: only kept
    port->SetRTS(true);
    EXPECT_FALSE(port->GetDTR());
    EXPECT_TRUE(port->GetRTS());

    port->Open(); // a pseudo-terminal has no modem lines
    ASSERT_EQ(warnings.texts.size(), 1u);
    EXPECT_THAT(warnings.texts[0], ::testing::HasSubstr("no modem lines"));
    EXPECT_THAT(warnings.texts[0], ::testing::HasSubstr(pty.SlavePath()));

    EXPECT_THROW(port->SetDTR(true), SerialPortError);
    EXPECT_THROW(port->SetRTS(false), SerialPortError);
    // The getters still report the levels stored before the refused changes.
    EXPECT_FALSE(port->GetDTR()); // a failed change is not recorded
    EXPECT_TRUE(port->GetRTS());

    port->Close();
    port->Open();
    // Reopening the same object does not warn again, so the warning comes once per object.
    EXPECT_EQ(warnings.texts.size(), 1u);
}

TEST(SerialPortOpenErrors, NamePortErrorsWithTheSystemCause) {
    struct Case {
        std::string name;
        int err;
    } cases[] = {{"/dev/no-such-tty", ENOENT}, {"/dev/null", ENOTTY}};
    for (const auto& c : cases) {
        auto port = MakeSerialPort(c.name, 115200);
        try {
            port->Open();
            ADD_FAILURE() << c.name << " opened";
        } catch (const SerialPortError& e) {
            EXPECT_EQ(e.SysErrno(), c.err) << c.name;
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.name));
        }
        EXPECT_FALSE(port->IsOpen());
    }
    // A port made with no arguments cannot be opened.
    EXPECT_THROW(MakeSerialPort()->Open(), SerialPortError);
}

TEST_F(SerialPortPosixTest, AFarEndThatGoesAwayIsAPortError) {
    port->SetTimeout(1s);
    port->Open();
    pty.Send({7});
    pty.CloseMaster();
    // The byte sent before the hang-up may be read first, so a second read is needed to reach the
    // error.
    EXPECT_THROW(
        {
            port->Read(1); // the byte sent before the hang-up may still come
            port->Read(1);
        },
        SerialPortError);
    EXPECT_THROW(port->Write(Bytes{1}), SerialPortError);
    // The error says the device is gone, so a line takes its device-loss path.
    try {
        port->Read(1);
        ADD_FAILURE() << "no error after the hang-up";
    } catch (const SerialPortError& e) {
        // The system may report a gone device as any of these three errors, so all three are
        // accepted.
        EXPECT_TRUE(e.SysErrno() == EIO || e.SysErrno() == ENXIO || e.SysErrno() == ENODEV) << e.SysErrno();
    }
}

TEST_F(SerialPortPosixTest, RenamingAnOpenPortIsRefused) {
    port->Open();
    EXPECT_THROW(port->SetPortName("/dev/other"), SerialPortError);
    port->Close();
    // A closed port takes any name: the name is not checked until the port opens.
    port->SetPortName("/dev/other");
    EXPECT_EQ(port->GetPortName(), "/dev/other");
}

} // namespace
