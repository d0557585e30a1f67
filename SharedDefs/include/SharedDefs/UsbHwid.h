#pragma once
// One USB hardware id: by it a serial port is known as the chip's own USB
// serial port. The configuration lists them; the port filter matches a port's
// hardware id text against "VID:PID=<usb_vid>:<usb_pid>". Both texts are kept
// exactly as configured.
#include <cstdint>
#include <string>

namespace SharedDefs {

class USBHwidClass {
public:
    USBHwidClass(std::string vid_str, std::string pid_str)
        : usb_vid(std::move(vid_str)), usb_pid(std::move(pid_str)) {}

    // The vendor id read as hexadecimal ("6E2F" gives 0x6E2F; an optional
    // "0x" is accepted). 0xFFFFFFFF, with the error line "GetVIDInt except",
    // for an empty text, a sign, a non-hexadecimal text or one above 32 bits.
    // Defined in SetupArgs: the error line goes through the configuration's
    // logger, which this library cannot reach.
    int64_t GetVIDInt() const;

    std::string usb_vid;
    std::string usb_pid;
};

} // namespace SharedDefs
