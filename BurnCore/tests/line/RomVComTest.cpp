// The USB vendor id behind a tty, read from a small sysfs tree: a USB ACM
// port, a built-in UART and a stray tty entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport/TempDir.h"
#include "line/RomVCom.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::TtyUsbVendorId;

class TtyUsbVendor : public ::testing::Test {
protected:
    void SetUp() override {
        AddTty("ttyACM0", sys / "devices/pci0000:00/usb1/1-2/1-2:1.0");
        tmp.Write("sys/devices/pci0000:00/usb1/1-2/idVendor", "6e2f\n");
        AddTty("ttyS0", sys / "devices/platform/serial8250");
        AddTty("ttyACM1", sys / "devices/pci0000:00/usb1/1-3/1-3:1.0");
        tmp.Write("sys/devices/pci0000:00/usb1/1-3/idVendor", "zz\n");
        for (const char* n : {"ttyACM0", "ttyS0", "ttyACM1", "ttyUSB7"}) tmp.Write(std::string("dev/") + n, "");
        fs::create_directories(dev / "serial/by-id");
        fs::create_symlink("../../ttyACM0", dev / "serial/by-id/usb-chip-if00");
    }
    void AddTty(const std::string& name, const fs::path& device) {
        fs::create_directories(device);
        fs::create_directories(sys / "class/tty" / name);
        fs::create_directory_symlink(device, sys / "class/tty" / name / "device");
    }
    std::optional<int> Vid(const char* name) const { return TtyUsbVendorId((dev / name).string(), classTty); }

    TestSupport::TempDir tmp;
    const fs::path sys = tmp.Path("sys");
    const fs::path dev = tmp.Path("dev");
    const std::string classTty = (sys / "class/tty").string();
};

TEST_F(TtyUsbVendor, FindsTheUsbVendorBehindTheTty) {
    EXPECT_EQ(Vid("ttyACM0"), 0x6E2F);
    EXPECT_EQ(Vid("serial/by-id/usb-chip-if00"), 0x6E2F); // links followed
    EXPECT_EQ(Vid("ttyS0"), std::nullopt);                // no USB device behind it
}

TEST_F(TtyUsbVendor, MissingOrUnreadableDeviceInfoThrows) {
    EXPECT_THROW(Vid("ttyUSB7"), std::exception); // no sysfs entry
    EXPECT_THROW(Vid("ttyACM9"), std::exception); // no device file
    EXPECT_THROW(Vid("ttyACM1"), std::exception); // garbled idVendor
}

} // namespace
