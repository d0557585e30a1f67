#pragma once
// The flash windows of a storage layout, checked wherever they are published
// (the load, the preload), so that no path publishes windows the other would
// refuse. The checks see the sizes as the board is told them (whole MB), as
// every window check after the load does.
#include <cstdint>
#include <string>

#include "SetupArgs/ConfigRecords.h"
#include "SharedDefs/LayoutSource.h"

namespace SetupArgs {

// Where a value of r's layout came from: a key under [storage_cfg], or the
// selected product's productPart when the load took the layout from it.
SharedDefs::LayoutOrigin LayoutOriginOf(const CfgRecords& r, const char* key, const std::string& productPart);

// The three flash values as configured, each with where it came from.
struct FlashValues {
    int64_t ap_flash_size = 0, cp_flash_size = 0, cp_flash_base_addr = 0;
    SharedDefs::LayoutOrigin apSize, cpSize, cpBase;
};

// The flash values of r's layout.
FlashValues FlashValuesOf(const CfgRecords& r);
// The flash values as the keys under [storage_cfg] give them.
FlashValues FlashKeyValues(int64_t ap_flash_size, int64_t cp_flash_size, int64_t cp_flash_base_addr);

// 0 when the windows can be published: each value fits 32 bits, the AP
// window is at least 1 MB, each window ends within the 32-bit address
// space, and the AP and CP windows share no address (an empty CP window
// meets none). Else ParameterError, the refusal logged and noted with its
// remedy, naming the values it is about.
int CheckFlashWindows(const FlashValues& v);

} // namespace SetupArgs
