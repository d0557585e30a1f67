#pragma once
// The power-up banner the boot ROM prints when it starts: a fixed head, four
// version bytes of any value, and a fixed tail (20 bytes on the wire).
#include "SharedDefs/Bytes.h"

namespace RomProbe {

struct DldInitTipsInfo {
    DldInitTipsInfo();

    SharedDefs::Bytes FixTipsArray; // "^boot.rom", 0x01, "'v"
    SharedDefs::Bytes BRVersion;    // placeholder; only its length (4) is used
    SharedDefs::Bytes FixEndArray;  // "'!" then a backslash and 'n' (not a line feed)

    // Head, version placeholder and tail as one 20-byte string.
    SharedDefs::Bytes to_bytes() const;
};

} // namespace RomProbe
