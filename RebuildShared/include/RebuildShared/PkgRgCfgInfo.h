#pragma once
// The configuration items that package control hands to configuration
// generation: per section, the keys and values to put into the top
// configuration file, a mark that generation changed the file in memory, and
// the backup-restore table of the image keys that forward regeneration backs
// up. One record lives in each package step controller; package control
// empties it with reset() at the start of every data pass.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RebuildShared/OrderedMap.h"

namespace RebuildShared {

class PkgRgCfgItem {
public:
    PkgRgCfgItem(std::string key_, std::string val_) : key(std::move(key_)), val(std::move(val_)) {}

    std::string key;
    std::string val; // written into the configuration file unchanged
};

// Product storage configuration with its defaults. Nothing in the tool reads
// it; it is reset with the record that holds it.
class ProductCfg {
public:
    void reset() { *this = ProductCfg(); }
    // Puts "cp_flash" into opt_storage_list unless it is there already.
    void SetOptCpStorSup();

    // Storage type texts, one per element.
    std::vector<std::string> opt_storage_list;
    std::vector<std::string> ap_flash_spec_images;
    std::vector<std::string> cp_flash_spec_images;
    std::string format_path;
    uint32_t ap_flash_size = 0x400000;
    uint32_t cp_flash_size = 0x100000;
};

// Key to value of one section. Sections are held by shared pointer, so a key
// map handed out stays valid (and detached) after the record is reset.
using CfgKeyMap = OrderedMap<std::string>;
using CfgDict = OrderedMap<std::shared_ptr<CfgKeyMap>>;
// Section to the pair of keys that forward regeneration backs up.
using BkupKeyPair = std::pair<std::string, std::string>;
using BkupRestoreDict = OrderedMap<BkupKeyPair>;

// The table itself: each image section's header and image path keys.
const BkupRestoreDict& FwdBackupKeys();

class PkgRgCfgInfo {
public:
    PkgRgCfgInfo();

    // Empties the items and the backup table, clears the change mark and
    // gives product_cfg its defaults (the same object).
    void reset();

    // Sets item_x.key to item_x.val in section_x; new sections and keys go
    // at the end, existing ones keep their place.
    void AppendItem(const std::string& section_x, const PkgRgCfgItem& item_x);
    // The section names in order, read through at each use.
    CfgDict::KeysView GetCfgKeys() const { return cfg_dict.Keys(); }
    // The section's own key map, or null when the section has no item.
    std::shared_ptr<CfgKeyMap> GetSectionItems(const std::string& section_x) const;

    void SetCfgChgVal(int64_t val) { cfg_changed = val; }
    void SetCfgChged() { cfg_changed = 1; }
    int64_t GetCfgChgVal() const { return cfg_changed; }

    // Puts the three image sections' key pairs (FwdBackupKeys) into dict (replacing those
    // sections in place, leaving others), keeps that very map as the table
    // and returns 0. A null dict gets a new map.
    int SetBkupRestoreDict(std::shared_ptr<BkupRestoreDict> dict);
    BkupRestoreDict& GetBkupRestoreDict() { return *fwd_backup_cur_dict; }
    const BkupRestoreDict& GetBkupRestoreDict() const { return *fwd_backup_cur_dict; }

    CfgDict cfg_dict;
    int64_t cfg_changed = 0;
    int64_t rg_bwd_or_fwd = 0; // kept for the record's layout; nothing reads it
    ProductCfg product_cfg;
    std::shared_ptr<BkupRestoreDict> fwd_backup_cur_dict;
};

} // namespace RebuildShared
