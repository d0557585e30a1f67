#pragma once
// One USB hardware id of the port filter: by it a serial port is known as the
// chip's own USB serial port. Both texts are kept exactly as configured.
#include <cstdint>
#include <string>

namespace SetupArgs {

class USBHwidClass {
public:
    USBHwidClass(std::string vid_str, std::string pid_str)
        : usb_vid(std::move(vid_str)), usb_pid(std::move(pid_str)) {}

    // The vendor id read as hexadecimal ("6E2F" gives 0x6E2F; an optional
    // "0x" is accepted). 0xFFFFFFFF, with the error line "GetVIDInt except",
    // for an empty text, a sign, a non-hexadecimal text or one above 32 bits.
    int64_t GetVIDInt() const;

    std::string usb_vid;
    std::string usb_pid;
};

} // namespace SetupArgs
