#pragma once
// Listing the serial ports present on this machine.
//
// The system enumerator asks the serial-port library; it only lists and never
// opens a port itself. Tests inject a fixed list.
#include <memory>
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

// The hardware id text of a USB port; an empty serial adds no " SER=".
std::string FormatUsbHwid(int vid, int pid, const std::string& serial);

} // namespace BurnCore
