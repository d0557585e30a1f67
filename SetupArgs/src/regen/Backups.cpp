// Forward backups of configured items under "fwdbackuped_<key>" in their own
// section, and the backward restore from them. Neither marks the items
// changed: the result reaches the file only with the caller's rewrite.
#include "CfgLoadLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "regen/Regen.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// The backup key is this prefix plus the original key: "burnaddr" is backed up as
// "fwdbackuped_burnaddr", and the restore strips the prefix again.
const std::string kPrefix = "fwdbackuped_";

// Renders the map for the log, e.g. {'system': ['a', 'b'], 'bootloader': ['c']}; an empty map
// gives "{}". The size test puts a separator before every section but the first.
std::string DictText(const BkupRestoreDict& dict) {
    std::string out = "{";
    for (const auto& [section, keys] : dict) {
        if (out.size() > 1) out += ", ";
        out += "'" + section + "': [";
        for (std::size_t i = 0; i < keys.size(); ++i) out += (i ? ", '" : "'") + keys[i] + "'";
        out += "]";
    }
    return out + "}";
}

// Runs item(section, key) for every item of the backup map that cf has;
// stops at the first failure with failLine.
template <typename Item>
int ForEachMapped(const IniFile& cf, const BkupRestoreDict& dict, const char* failLine, Item item) {
    for (const auto& [section, keys] : dict) {
        for (const std::string& key : keys) {
            // Items cf lacks are skipped, not errors. The restore also tests the original key
            // here, so it skips an item whose original key is gone even if its backup exists, and
            // fails when the original key exists but its backup does not.
            if (!cf.HasSection(section) || !cf.HasOption(section, key)) continue;
            if (const int r = item(section, key)) {
                ParaLog().logError(failLine);
                return r;
            }
        }
    }
    return 0;
}

// Shared by both forward entries. Any nonzero result of RegenFwdBkupRES is turned into
// ParameterError.
int BkupEntry(RegenArgs& a, IniFile& cf) {
    if (!a.tRgMdSynCtl) {
        ParaLog().logError("RegenFwdBackupCfg failed, tRgMdSynCtl para not exist");
        return SharedDefs::ParameterError;
    }
    if (RegenFwdBkupRES(a, cf) != 0) {
        ParaLog().logError("RegenFwdBackupCfg failed");
        return SharedDefs::ParameterError;
    }
    ParaLog().logDebug("RegenFwdBackupCfg suc");
    return 0;
}

} // namespace

// Both entry points run the same backup.
int RegenFwdBkupCfg(RegenArgs& a, IniFile& cf) { return BkupEntry(a, cf); }
int RegenFwdPreDefCfg(RegenArgs& a, IniFile& cf) { return BkupEntry(a, cf); }

int RegenFwdBkupRES(RegenArgs& a, IniFile& cf) {
    // Only support value 1 skips; this is the opposite of PrSelGenProdSelCfg, which skips on 0.
    if (AssoPara(a.args).GetSelProdSupport() == 1) {
        ParaLog().logDebug("RegenFwdBkupRES skip, GetSelProdSupport True.");
        return 0;
    }
    if (!a.tRgMdSynCtl) {
        ParaLog().logError("RegenFwdBkupRES failed, tRgMdSynCtl para not exist");
        return SharedDefs::ParameterError;
    }
    // The map is fetched from the controller on each call.
    const BkupRestoreDict dict = a.tRgMdSynCtl->GetBkupRestoreDict();
    ParaLog().log(StrFormat("RegenFwdBkupRES, GetBkupRestoreDict %s", DictText(dict).c_str()));
    if (const int r = ForEachMapped(cf, dict, "RegenFwdBkupRES, FwdBackupItem failed",
                                    [&](const std::string& s, const std::string& k) { return RegenFwdBkupItem(cf, s, k); }))
        return r;
    ParaLog().logDebug("RegenFwdBkupRES suc");
    return 0;
}

int RegenFwdBkupItem(IniFile& cf, const std::string& section_x, const std::string& org_key_x) {
    const std::string backup = kPrefix + org_key_x;
    if (!cf.HasSection(section_x)) {
        ParaLog().logError(StrFormat("RegenFwdBkupItem, section_x %s not exist", section_x.c_str()));
        return SharedDefs::ParameterError;
    }
    if (!cf.HasOption(section_x, org_key_x)) {
        ParaLog().logError(StrFormat("RegenFwdBkupItem, %s[%s] key not exist", section_x.c_str(), org_key_x.c_str()));
        return SharedDefs::ParameterError;
    }
    // The backup is written from the current value, so a later run takes the value the item then
    // holds.
    cf.SetRaw(section_x, backup, cf.GetRaw(section_x, org_key_x));
    ParaLog().log(StrFormat("RegenFwdBkupItem, backup key from %s to %s", org_key_x.c_str(), backup.c_str()));
    return 0;
}

int BwdGenResCfg(RegenArgs& a, IniFile& cf) {
    if (!a.tRgMdSynCtl) {
        ParaLog().logError("BwdGenResCfg failed, tRgMdSynCtl para not exist");
        return SharedDefs::ParameterError;
    }
    // Unlike the forward entry, the restore's own code is passed through unchanged.
    if (const int r = BwdRestoreRES(a, cf)) {
        ParaLog().logError("BwdGenResCfg failed");
        return r;
    }
    ParaLog().logDebug("BwdGenResCfg suc");
    return 0;
}

int BwdRestoreRES(RegenArgs& a, IniFile& cf) {
    if (AssoPara(a.args).GetSelProdSupport() == 1) {
        ParaLog().logDebug("BwdRestoreRES skip, GetSelProdSupport True.");
        return 0;
    }
    if (!a.tRgMdSynCtl) {
        ParaLog().logError("BwdRestoreRES failed, tRgMdSynCtl para not exist");
        return SharedDefs::ParameterError;
    }
    const BkupRestoreDict dict = a.tRgMdSynCtl->GetBkupRestoreDict();
    if (const int r = ForEachMapped(cf, dict, "BwdRestoreRES, BwdRestoreBkupItem failed",
                                    [&](const std::string& s, const std::string& k) {
                                        // The key is prefixed here, and BwdRestoreBkupItem strips
                                        // the prefix off again.
                                        return BwdRestoreBkupItem(cf, s, kPrefix + k);
                                    }))
        return r;
    ParaLog().logDebug("BwdRestoreRES suc");
    return 0;
}

int BwdRestoreBkupItem(IniFile& cf, const std::string& section_x, const std::string& backup_key_x) {
    // rfind at position 0 is a starts-with test. "fwdbackuped_" by itself passes here but leaves
    // an empty key, which is rejected below.
    if (backup_key_x.rfind(kPrefix, 0) != 0) {
        ParaLog().logError(StrFormat("BwdRestoreBkupItem  backup_key_x %s illegal, not startwith prefix %s",
                                     backup_key_x.c_str(), kPrefix.c_str()));
        return SharedDefs::ParameterError;
    }
    const std::string restored = backup_key_x.substr(kPrefix.size());
    if (restored.empty()) {
        ParaLog().logError("BwdRestoreBkupItem  restored_key_x len 0 error");
        return SharedDefs::ParameterError;
    }
    if (!cf.HasSection(section_x)) {
        ParaLog().logError(StrFormat("BwdRestoreBkupItem, section_x %s not exist", section_x.c_str()));
        return SharedDefs::ParameterError;
    }
    if (!cf.HasOption(section_x, backup_key_x)) {
        ParaLog().logError(
            StrFormat("BwdRestoreBkupItem, %s[%s] key not exist", section_x.c_str(), backup_key_x.c_str()));
        return SharedDefs::ParameterError;
    }
    // The original key takes the backed-up value; the backup key is left in place.
    cf.SetRaw(section_x, restored, cf.GetRaw(section_x, backup_key_x));
    ParaLog().log(StrFormat("BwdRestoreBkupItem, restore key from %s to %s  ", backup_key_x.c_str(), restored.c_str()));
    return 0;
}

} // namespace SetupArgs
