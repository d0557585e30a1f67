/*
 * Converts the stored USB vendor-ID text to a number, logging an error and returning 0xFFFFFFFF
 * for text that is unparsable, signed or above 32 bits.
 */
#include "SetupArgs/UsbHwid.h"

#include "CfgLoadLog.h"
#include "SharedDefs/NumberText.h"

namespace SetupArgs {

int64_t USBHwidClass::GetVIDInt() const {
    const auto n = SharedDefs::ParseNumberText(usb_vid, SharedDefs::kHexText);
    const bool signedText = usb_vid.find_first_of("+-") != std::string::npos;
    if (!n || signedText || n->overflow || n->magnitude > 0xFFFFFFFFu) {
        ParaLog().logError("GetVIDInt except");
        return 0xFFFFFFFF;
    }
    return static_cast<int64_t>(n->magnitude);
}

} // namespace SetupArgs
