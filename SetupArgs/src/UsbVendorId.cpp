// USBHwidClass is plain data in SharedDefs; its one operation lives here,
// beside the hexadecimal reader and the logger it needs.
#include "SharedDefs/UsbHwid.h"

#include "CfgLoadLog.h"
#include "SharedDefs/NumberText.h"

int64_t SharedDefs::USBHwidClass::GetVIDInt() const {
    const auto n = SharedDefs::ParseNumberText(usb_vid, SharedDefs::kHexText);
    const bool signedText = usb_vid.find_first_of("+-") != std::string::npos;
    if (!n || signedText || n->overflow || n->magnitude > 0xFFFFFFFFu) {
        SetupArgs::ParaLog().logError("GetVIDInt except");
        return 0xFFFFFFFF;
    }
    return static_cast<int64_t>(n->magnitude);
}
