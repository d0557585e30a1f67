#pragma once
// The vendor id of a configured USB hardware id as a number.
#include <cstdint>

#include "SharedDefs/UsbHwid.h"

namespace SetupArgs {

// hwid.usb_vid read as hexadecimal ("6E2F" gives 0x6E2F; an optional "0x" is
// accepted). 0xFFFFFFFF, with the error line "GetVIDInt except" through the
// configuration's logger, for an empty text, a sign, a non-hexadecimal text
// or one above 32 bits.
std::int64_t GetVIDInt(const SharedDefs::USBHwidClass& hwid);

} // namespace SetupArgs
