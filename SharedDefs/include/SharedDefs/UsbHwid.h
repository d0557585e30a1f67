#pragma once
// One USB hardware id: by it a serial port is known as the chip's own USB
// serial port. The configuration lists them; the port filter matches a port's
// hardware id text against "VID:PID=<usb_vid>:<usb_pid>". Both texts are kept
// exactly as configured.
#include <string>

namespace SharedDefs {

class USBHwidClass {
public:
    USBHwidClass(std::string vid_str, std::string pid_str)
        : usb_vid(std::move(vid_str)), usb_pid(std::move(pid_str)) {}

    std::string usb_vid;
    std::string usb_pid;
};

} // namespace SharedDefs
