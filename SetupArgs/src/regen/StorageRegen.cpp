// A handed-over storage layout into [storage_cfg], unless the selected
// product supplies the layout.
#include <algorithm>

#include "CfgLoadLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "regen/ItemEdits.h"
#include "regen/Regen.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

// When GetPrSelStorOvwrSup() is nonzero, the call returns 0 before anything is checked, even with
// no controller.
int RegenStorageCfg(RegenArgs& a, IniFile& cf) {
    if (AssoPara(a.args).GetPrSelStorOvwrSup() != 0) {
        ParaLog().logDebug("RegenStorageCfg skip, GetPrSelStorOvwrSup True.");
        return 0;
    }
    if (!a.tRgMdSynCtl) {
        ParaLog().logError("RegenStorageCfg failed, tRgMdSynCtl para not exist");
        return SharedDefs::ParameterError;
    }
    RegenCtl& ctl = *a.tRgMdSynCtl;
    const std::string sect = "storage_cfg";
    const std::vector<std::string> sections = ctl.GetCfgKeys();
    if (std::find(sections.begin(), sections.end(), sect) == sections.end()) {
        ParaLog().logError(StrFormat("RegenStorageCfg section %s not exist", sect.c_str()));
        return SharedDefs::ParameterError;
    }
    const std::optional<RegenItems> items = ctl.GetSectionItems(sect);
    if (!items) {
        ParaLog().logError(StrFormat("RegenStorageCfg section %s item none", sect.c_str()));
        return SharedDefs::ParameterError;
    }
    // Keys are handled in table order. A present key is copied into cf. A missing required key
    // (opt_storage_list, ap_flash_size) fails the call with ParameterError. A missing optional key
    // is taken out of cf's storage_cfg.
    static const std::pair<const char*, bool> keys[] = {{"opt_storage_list", true},
                                                         {"ap_flash_spec_images", false},
                                                         {"cp_flash_spec_images", false},
                                                         {"ap_flash_size", true},
                                                         {"cp_flash_size", false}};
    for (const auto& [key, required] : keys) {
        if (const std::string* value = FindItem(*items, key)) {
            if (RegenItemTestAndSetVal(cf, sect, key, *value) == 1) {
                ctl.SetCfgChged();
                ParaLog().log(StrFormat("RegenStorageCfg %s update", key));
            }
        } else if (required) {
            ParaLog().logError(StrFormat("RegenStorageCfg key %s  not exist", key));
            return SharedDefs::ParameterError;
        } else if (cf.HasSection(sect) && cf.RemoveOption(sect, key)) {
            ParaLog().log(StrFormat("RegenStorageCfg key %s removed", key));
            ctl.SetCfgChged();
        }
    }
    ParaLog().logDebug("RegenStorageCfg suc");
    return 0;
}

} // namespace SetupArgs
