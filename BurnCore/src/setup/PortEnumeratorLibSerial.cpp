// Port listing through libserialport. Only its listing calls are used: the
// ports themselves are opened by the system's own serial port object.
#include <libserialport.h>

#include "setup/PortEnumerator.h"
#include "setup/Utilities.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

namespace {

// The library's getters may return null, and this turns null into an empty string.
std::string Text(const char* s) { return s ? s : ""; }

class LibSerialPortEnumerator : public PortEnumerator {
public:
    std::vector<PortEntry> ListPorts() override {
        sp_port** list = nullptr;
        // When listing fails, the library's error text is logged and freed, and the caller gets an
        // empty list, the same as when no port is present.
        if (sp_list_ports(&list) != SP_OK) {
            char* why = sp_last_error_message();
            Log().logWarn(
                SharedDefs::StrFormat("serial port listing failed: %s", why ? why : "unknown"));
            sp_free_error_message(why);
            return {};
        }
        std::vector<PortEntry> ports;
        // The list ends at a null entry. Each port is described before the list is freed, since
        // the port pointers belong to that list.
        for (sp_port** p = list; *p; ++p) ports.push_back(Describe(*p));
        sp_free_port_list(list);
        return ports;
    }

private:
    static PortEntry Describe(sp_port* port) {
        PortEntry e;
        e.device = Text(sp_get_port_name(port));
        e.description = Text(sp_get_port_description(port));
        // An empty description is stored as "n/a".
        if (e.description.empty()) e.description = "n/a";
        int vid = 0, pid = 0;
        // A USB port whose ids cannot be read also gets "n/a" as its hardware id.
        if (sp_get_port_transport(port) == SP_TRANSPORT_USB &&
            sp_get_port_usb_vid_pid(port, &vid, &pid) == SP_OK)
            e.hwid = FormatUsbHwid(vid, pid, Text(sp_get_port_usb_serial(port)));
        else
            e.hwid = "n/a";
        return e;
    }
};

} // namespace

std::unique_ptr<PortEnumerator> MakeSystemPortEnumerator() {
    return std::make_unique<LibSerialPortEnumerator>();
}

std::string FormatUsbHwid(int vid, int pid, const std::string& serial) {
    // %04X pads each id to four upper-case hex digits, so vid 0x12 and pid 0x3abc give "USB
    // VID:PID=0012:3ABC".
    std::string hwid = SharedDefs::StrFormat("USB VID:PID=%04X:%04X", vid, pid);
    if (!serial.empty()) hwid += " SER=" + serial;
    return hwid;
}

} // namespace BurnCore
