/*
 * Builds the tips record from a fixed head array, a zeroed four-byte BRVersion and a fixed end
 * array; to_bytes joins them in that order.
 */
#include "RomProbe/DldInitTipsInfo.h"

namespace RomProbe {

DldInitTipsInfo::DldInitTipsInfo()
    : FixTipsArray{0x5E, 0x62, 0x6F, 0x6F, 0x74, 0x2E, 0x72, 0x6F, 0x6D, 0x01, 0x27, 0x76},
      BRVersion(4, 0x00),
      FixEndArray{0x27, 0x21, 0x5C, 0x6E} {}

SharedDefs::Bytes DldInitTipsInfo::to_bytes() const {
    SharedDefs::Bytes out = FixTipsArray;
    out.insert(out.end(), BRVersion.begin(), BRVersion.end());
    out.insert(out.end(), FixEndArray.begin(), FixEndArray.end());
    return out;
}

} // namespace RomProbe
