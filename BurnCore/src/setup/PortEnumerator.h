#pragma once
// Listing the serial ports present on this machine.
//
// The system enumerator asks the serial-port library; it only lists and never
// opens a port itself. Tests and the start-up snapshot inject a fixed list.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace BurnCore {

// One port: the name it opens by, a description, and its hardware id text,
// "USB VID:PID=XXXX:YYYY" (upper-case hex) plus " SER=<serial>" when the USB
// device has a serial number, or "n/a" for a port that is no USB port.
struct PortEntry {
    std::string device;
    std::string description;
    std::string hwid;
    bool operator==(const PortEntry&) const = default;
};

class PortEnumerator {
public:
    virtual ~PortEnumerator() = default;
    // The ports present now; an empty list when none (or listing failed).
    virtual std::vector<PortEntry> ListPorts() = 0;
};

// The ports the serial-port library sees.
std::unique_ptr<PortEnumerator> MakeSystemPortEnumerator();

// A fixed list, replaceable at any time.
class StaticPortEnumerator : public PortEnumerator {
public:
    explicit StaticPortEnumerator(std::vector<PortEntry> ports = {});
    void SetPorts(std::vector<PortEntry> ports);
    std::vector<PortEntry> ListPorts() override;

private:
    std::mutex mu;
    std::vector<PortEntry> entries;
};

// The hardware id text of a USB port; an empty serial adds no " SER=".
std::string FormatUsbHwid(int vid, int pid, const std::string& serial);

// What the device tree tells of the device behind a tty.
struct TtyDeviceInfo {
    std::optional<std::uint16_t> usb_vid; // absent: the device is no USB device
};

// Looks the tty device (symbolic links followed) up in sysfs under sysRoot.
// Absent when the device or its sysfs entry is missing or cannot be read.
std::optional<TtyDeviceInfo> ReadTtyDeviceInfo(const std::string& devicePath,
                                               const std::filesystem::path& sysRoot = "/sys");

} // namespace BurnCore
