/*
 * Converts a hardware ID's vendor-ID text as base 16 into a number, logging an error and returning
 * 0xFFFFFFFF when the text is unparsable, carries a sign or exceeds 32 bits.
 */
#include "SetupArgs/UsbVendorId.h"

#include "CfgLoadLog.h"
#include "SharedDefs/NumberText.h"

namespace SetupArgs {

std::int64_t GetVIDInt(const SharedDefs::USBHwidClass& hwid) {
    const auto n = SharedDefs::ParseNumberText(hwid.usb_vid, SharedDefs::kHexText);
    const bool signedText = hwid.usb_vid.find_first_of("+-") != std::string::npos;
    if (!n || signedText || n->overflow || n->magnitude > 0xFFFFFFFFu) {
        ParaLog().logError("GetVIDInt except");
        return 0xFFFFFFFF;
    }
    return static_cast<std::int64_t>(n->magnitude);
}

} // namespace SetupArgs
