/*
 * Keeps a package run's configuration as named sections of key/value items, together with the
 * product settings, a change mark and the backup-restore map. SetBkupRestoreDict fills that map in
 * place from a fixed three-section table. As the tests show, the maps keep first-insertion order
 * and Set overwrites an existing key in its place.
 */
#include "RebuildShared/PkgRgCfgInfo.h"

#include <algorithm>

#include "SharedDefs/Constants.h"

namespace RebuildShared {

void ProductCfg::SetOptCpStorSup() {
    const std::string cp(SharedDefs::StorTpStrCp);
    if (std::find(opt_storage_list.begin(), opt_storage_list.end(), cp) == opt_storage_list.end())
        opt_storage_list.push_back(cp);
}

const BkupRestoreDict& FwdBackupKeys() {
    // Built once, on the first call; iterating it follows insertion order.
    static const BkupRestoreDict table = [] {
        BkupRestoreDict t;
        t.Set("bootloader", {"headpath", "blpath"});
        t.Set("system", {"headpath", "syspath"});
        t.Set("cp_system", {"headpath", "cp_syspath"});
        return t;
    }();
    return table;
}

PkgRgCfgInfo::PkgRgCfgInfo() : fwd_backup_cur_dict(std::make_shared<BkupRestoreDict>()) {}

void PkgRgCfgInfo::reset() {
    cfg_dict.clear();
    cfg_changed = 0;
    rg_bwd_or_fwd = 0;
    product_cfg.reset();
    // A new map replaces the old one, so anyone still holding the previous shared pointer keeps it
    // intact.
    fwd_backup_cur_dict = std::make_shared<BkupRestoreDict>();
}

void PkgRgCfgInfo::AppendItem(const std::string& section_x, const PkgRgCfgItem& item_x) {
    // A section is created with its first item; a repeated key overwrites its value in place.
    std::shared_ptr<CfgKeyMap>* section = cfg_dict.Find(section_x);
    if (!section) {
        cfg_dict.Set(section_x, std::make_shared<CfgKeyMap>());
        section = cfg_dict.Find(section_x);
    }
    (*section)->Set(item_x.key, item_x.val);
}

std::shared_ptr<CfgKeyMap> PkgRgCfgInfo::GetSectionItems(const std::string& section_x) const {
    const std::shared_ptr<CfgKeyMap>* section = cfg_dict.Find(section_x);
    return section ? *section : nullptr;
}

int PkgRgCfgInfo::SetBkupRestoreDict(std::shared_ptr<BkupRestoreDict> dict) {
    // A null argument gets a fresh map, and the result is always 0.
    if (!dict) dict = std::make_shared<BkupRestoreDict>();
    for (const auto& [section, keys] : FwdBackupKeys()) dict->Set(section, keys);
    fwd_backup_cur_dict = std::move(dict);
    return 0;
}

} // namespace RebuildShared
