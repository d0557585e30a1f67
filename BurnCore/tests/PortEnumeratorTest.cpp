// Hardware id texts, the sysfs USB vendor look-up and the system listing.
#include <filesystem>

#include <gtest/gtest.h>

#include "setup/PortEnumerator.h"
#include "BurnCore/PortFilter.h"
#include "TestSupport/TempDir.h"

using namespace BurnCore;
namespace fs = std::filesystem;

namespace {

TEST(PortHwid, UsbIdsAreFourUpperCaseHexDigits) {
    struct Row {
        int vid, pid;
        std::string serial, hwid;
    } rows[] = {
        {0x6E2F, 0x0001, "", "USB VID:PID=6E2F:0001"},
        {0x0403, 0x6001, "A10K3B", "USB VID:PID=0403:6001 SER=A10K3B"},
        {0xabc, 0xd, "", "USB VID:PID=0ABC:000D"},
    };
    for (const auto& r : rows) EXPECT_EQ(FormatUsbHwid(r.vid, r.pid, r.serial), r.hwid);
    // The ROM USB port's text is what the classifier looks for.
    EXPECT_EQ(IsEmbedCom(FormatUsbHwid(0x6E2F, 0x0001, "0123")), 1);
}

// A small sysfs tree: a USB ACM port, a built-in UART and a stray tty entry.
class TtyDeviceInfoTest : public ::testing::Test {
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

    TestSupport::TempDir tmp;
    const fs::path sys = tmp.Path("sys");
    const fs::path dev = tmp.Path("dev");
};

TEST_F(TtyDeviceInfoTest, FindsTheUsbVendorBehindTheTty) {
    auto acm = ReadTtyDeviceInfo(dev / "ttyACM0", sys);
    ASSERT_TRUE(acm.has_value());
    EXPECT_EQ(acm->usb_vid, 0x6E2F);

    auto alias = ReadTtyDeviceInfo(dev / "serial/by-id/usb-chip-if00", sys);
    ASSERT_TRUE(alias.has_value());
    EXPECT_EQ(alias->usb_vid, 0x6E2F);

    auto uart = ReadTtyDeviceInfo(dev / "ttyS0", sys); // no USB device behind it
    ASSERT_TRUE(uart.has_value());
    EXPECT_FALSE(uart->usb_vid.has_value());
}

TEST_F(TtyDeviceInfoTest, MissingOrUnreadableDeviceInfoIsAbsent) {
    EXPECT_FALSE(ReadTtyDeviceInfo(dev / "ttyUSB7", sys).has_value());  // no sysfs entry
    EXPECT_FALSE(ReadTtyDeviceInfo(dev / "ttyACM9", sys).has_value());  // no device file
    EXPECT_FALSE(ReadTtyDeviceInfo(dev / "ttyACM1", sys).has_value());  // garbled idVendor
}

TEST(SystemPortEnumerator, ListsPortsWithHardwareIdTexts) {
    auto ports = MakeSystemPortEnumerator()->ListPorts();
    for (const auto& p : ports) {
        EXPECT_FALSE(p.device.empty());
        EXPECT_FALSE(p.description.empty());
        EXPECT_TRUE(p.hwid == "n/a" || p.hwid.rfind("USB VID:PID=", 0) == 0) << p.hwid;
    }
}

} // namespace
