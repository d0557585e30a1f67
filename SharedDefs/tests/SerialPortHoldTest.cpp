// A run's hold on its port: the port stays taken between its objects' opens,
// those opens reuse the held device (no second open, the rate changed on it),
// the hold goes with its last user, and a name that comes to reach another
// device is taken afresh.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SerialPortInternal.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/OpenWatch.h"
#include "TestSupport/PtyPair.h"
#include "TestSupport/TempDir.h"

using SharedDefs::Bytes;
using SharedDefs::MakeSerialPort;
using SharedDefs::ProbePortFree;
using SharedDefs::SerialPortError;
using SharedDefs::Seconds;

namespace {

int BaudOnDriver(const SharedDefs::SerialPort& port) {
    return SharedDefs::detail::ReadTermiosBaud(static_cast<const SharedDefs::detail::PosixSerialPort&>(port).Fd());
}

// The port is held from the hold to its end, whatever its objects do; they
// open at their own rates on the held device and never open it again.
TEST(SerialPortHold, KeepsThePortTakenWhileItsObjectsCloseAndReopen) {
    TestSupport::PtyPair pty;
    const TestSupport::OpenWatch watch(pty.SlavePath());
    auto first = MakeSerialPort(pty.SlavePath(), 115200, Seconds(0.2));
    std::shared_ptr<SharedDefs::PortHold> hold = first->Hold();
    EXPECT_EQ(watch.Opens(), 1);
    EXPECT_FALSE(first->IsOpen());
    EXPECT_FALSE(ProbePortFree(pty.SlavePath()));
    EXPECT_THROW(MakeSerialPort(pty.SlavePath())->Open(), SerialPortError);
    EXPECT_EQ(first->Hold(), hold) << "a second hold of one object";

    first->Open();
    EXPECT_EQ(BaudOnDriver(*first), 115200);
    first->Write(Bytes{'a'});
    EXPECT_EQ(pty.Receive(1), Bytes{'a'});
    first->Close();
    EXPECT_FALSE(ProbePortFree(pty.SlavePath())) << "free between two steps of the run";

    auto next = MakeSerialPort(pty.SlavePath(), 921600, Seconds(0.2));
    next->UseHold(hold);
    next->Open();
    EXPECT_EQ(BaudOnDriver(*next), 921600);
    pty.Send({'b'});
    EXPECT_EQ(next->Read(1), Bytes{'b'});
    EXPECT_EQ(watch.Opens(), 0) << "the held device was opened again";

    // Let go while an object is open on it: the port stays taken until that
    // object closes.
    hold.reset();
    EXPECT_FALSE(ProbePortFree(pty.SlavePath()));
    next->Close();
    EXPECT_TRUE(ProbePortFree(pty.SlavePath()));
    EXPECT_NO_THROW(MakeSerialPort(pty.SlavePath())->Open());
}

// Refusals name the port and why; another object's hold and an open on its
// own both make the port busy, told without opening it.
TEST(SerialPortHold, IsRefusedWhereAnOpenWouldBe) {
    TestSupport::PtyPair pty;
    auto holder = MakeSerialPort(pty.SlavePath());
    const auto hold = holder->Hold();
    const TestSupport::OpenWatch watch(pty.SlavePath());
    try {
        MakeSerialPort(pty.SlavePath())->Hold();
        ADD_FAILURE() << "a second hold of a held port";
    } catch (const SerialPortError& e) {
        EXPECT_EQ(std::string(e.what()), "could not open port " + pty.SlavePath() + ": port is busy");
    }
    EXPECT_EQ(watch.Opens(), 0);

    // A second name of the same device is the same port.
    TestSupport::TempDir dir;
    const std::string link = dir.Path("other-name");
    std::filesystem::create_symlink(pty.SlavePath(), link);
    EXPECT_THROW(MakeSerialPort(link)->Hold(), SerialPortError);
    EXPECT_EQ(watch.Opens(), 0);

    // The hold is for its name: an object named otherwise opens on its own,
    // and is refused as any other opener.
    auto other = MakeSerialPort(link);
    other->UseHold(hold);
    EXPECT_THROW(other->Open(), SerialPortError);
}

// An object open on its own hands its exclusive use over to the hold: the
// port stays taken after the object closes, until the hold goes.
TEST(SerialPortHold, TakesOverAnObjectOpenOnItsOwn) {
    TestSupport::PtyPair pty;
    auto port = MakeSerialPort(pty.SlavePath(), 115200, Seconds(0.2));
    port->Open();
    auto hold = port->Hold();
    EXPECT_TRUE(port->IsOpen());
    port->Write(Bytes{'x'});
    EXPECT_EQ(pty.Receive(1), Bytes{'x'});
    port->Close();
    EXPECT_FALSE(ProbePortFree(pty.SlavePath()));
    hold.reset();
    EXPECT_TRUE(ProbePortFree(pty.SlavePath()));
}

// Every open through the hold starts without what arrived before it, as an
// open of its own would.
TEST(SerialPortHold, AnOpenFindsNoInputFromBefore) {
    TestSupport::PtyPair pty;
    auto port = MakeSerialPort(pty.SlavePath(), 115200, Seconds(0.2));
    const auto hold = port->Hold();
    port->Open();
    pty.Send({'o', 'l', 'd'});
    for (int i = 0; i < 1000 && port->InWaiting() < 3; ++i) ::usleep(1000);
    ASSERT_EQ(port->InWaiting(), 3u);
    port->Close();
    port->Open();
    EXPECT_EQ(port->InWaiting(), 0u);
    pty.Send({'n', 'e', 'w'});
    EXPECT_EQ(port->Read(3), (Bytes{'n', 'e', 'w'}));
}

// A USB port comes back as a new device node after its board's reset: the
// name then reaches another node, which the hold takes afresh (the old one
// let go); a name that reaches nothing is refused as an open would be.
TEST(SerialPortHold, TakesAfreshANameThatReachesAnotherDevice) {
    TestSupport::TempDir dir;
    TestSupport::PtyPair before, after;
    const std::string name = dir.Path("ttyUSB_board");
    std::filesystem::create_symlink(before.SlavePath(), name);
    auto port = MakeSerialPort(name, 115200, Seconds(0.2));
    const auto hold = port->Hold();
    EXPECT_FALSE(ProbePortFree(before.SlavePath()));

    std::filesystem::remove(name);
    std::filesystem::create_symlink(after.SlavePath(), name);
    port->Open();
    port->Write(Bytes{'n'});
    EXPECT_EQ(after.Receive(1), Bytes{'n'});
    port->Close();
    EXPECT_TRUE(ProbePortFree(before.SlavePath()));
    EXPECT_FALSE(ProbePortFree(after.SlavePath()));

    std::filesystem::remove(name);
    try {
        port->Open();
        ADD_FAILURE() << "opened a name that reaches nothing";
    } catch (const SerialPortError& e) {
        EXPECT_NE(std::string(e.what()).find("could not open port " + name + ": "), std::string::npos) << e.what();
    }
    EXPECT_TRUE(ProbePortFree(after.SlavePath()));
}

} // namespace
