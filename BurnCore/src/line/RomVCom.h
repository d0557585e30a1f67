#pragma once
// The USB vendor id behind a Linux tty device, read from the device tree in
// sysfs: the tty's device is a USB interface whose parent carries idVendor.
#include <optional>
#include <string>

namespace BurnCore {

// The vendor id of the USB device behind devPath (resolved through symlinks),
// or no value when the tty is no USB device. Throws std::runtime_error when
// the tty has no entry in the device tree.
std::optional<int> TtyUsbVendorId(const std::string& devPath, const std::string& sysClassTty = "/sys/class/tty");

// The chip's own ROM USB serial port answers with one of these vendor ids.
bool IsRomVComVendor(int vid);

} // namespace BurnCore
