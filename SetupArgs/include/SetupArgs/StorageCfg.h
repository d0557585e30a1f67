#pragma once
// The storage layout of the target as one load found it, from [storage_cfg]
// or from the selected product: optional storages, the images that go to AP
// and CP flash, the flash windows, the external storage areas and the format
// file.
#include <cstdint>
#include <string>
#include <vector>

#include "SharedDefs/Constants.h"
#include "SharedDefs/ExtStorDict.h"

namespace SetupArgs {

class StorageCfg {
public:
    // Every field back to its initial value, with new empty containers.
    void reset() { *this = StorageCfg(); }

    std::string opt_storage_list;              // holds "cp_flash" when the CP flash is present
    std::vector<std::string> ap_flash_spec_images;
    std::vector<std::string> cp_flash_spec_images;
    SharedDefs::ExtStorDict ext_stor_dict;
    int64_t stor_cfg_result = 0;               // 1 once a layout was loaded
    int64_t stor_cfg_src = SharedDefs::StorFrDefCfgVal; // or StorFrIniCfgSrc, StorFrPrCfgSrc
    std::string format_path;
    int64_t ap_flash_base_addr = 0x800000;
    int64_t ap_flash_size = 0x400000;
    int64_t cp_flash_base_addr = 0x8800000;
    int64_t cp_flash_size = 0;                 // 0: the target has no CP flash
};

} // namespace SetupArgs
