// The package state item of [package_info], taken from the items that
// package control hands over.
#include <algorithm>

#include "CfgLoadLog.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "regen/ItemEdits.h"
#include "regen/Regen.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

// Checks, in order, the controller, the package_info section among the handed-over keys, its items
// and the state key; each absence logs an error and returns ParameterError. A present state that
// differs from expected is logged at ordinary level and returns PkgIniCfgRegenStateErr instead.
// Only a matching state reaches cf.
int RegenStateItemAs(RegenArgs& a, IniFile& cf, const char* op, const std::string& expected) {
    const std::string sect = "package_info";
    const std::string key = "pkg_inicfg_regened_state";
    if (!a.tRgMdSynCtl) {
        ParaLog().logError(StrFormat("%s failed, tRgMdSynCtl para not exist", op));
        return SharedDefs::ParameterError;
    }
    const std::vector<std::string> keys = a.tRgMdSynCtl->GetCfgKeys();
    if (std::find(keys.begin(), keys.end(), sect) == keys.end()) {
        ParaLog().logError(StrFormat("%s section %s not exist", op, sect.c_str()));
        return SharedDefs::ParameterError;
    }
    const std::optional<RegenItems> items = a.tRgMdSynCtl->GetSectionItems(sect);
    if (!items) {
        ParaLog().logError(StrFormat("%s section %s item none", op, sect.c_str()));
        return SharedDefs::ParameterError;
    }
    const std::string* state = FindItem(*items, key);
    if (!state) {
        ParaLog().logError(StrFormat("%s key %s  not exist", op, key.c_str()));
        return SharedDefs::ParameterError;
    }
    // The comparison is exact: the handed-over text must equal the expected string byte for byte.
    if (*state != expected) {
        ParaLog().log(StrFormat("%s pkg_inicfg_regened_state %s error", op, state->c_str()));
        return SharedDefs::PkgIniCfgRegenStateErr;
    }
    // The value written equals expected at this point. The controller is marked changed only when
    // RegenItemTestAndSetVal returns 1; any other return still ends in success.
    if (RegenItemTestAndSetVal(cf, sect, key, *state) == 1) {
        a.tRgMdSynCtl->SetCfgChged();
        ParaLog().log(StrFormat("%s pkg_inicfg_regened_state update", op));
    }
    ParaLog().logDebug(StrFormat("%s suc", op));
    return 0;
}

// The forward and backward entries differ only in the op name used in log lines and the state
// string they require.
int RegenRegenerateStateCfg(RegenArgs& a, IniFile& cf) {
    return RegenStateItemAs(a, cf, "RegenRegenerateStateCfg", std::string(SharedDefs::PkgFwdRegenedStateStrV));
}

int BwdGenStateCfg(RegenArgs& a, IniFile& cf) {
    return RegenStateItemAs(a, cf, "BwdGenStateCfg", std::string(SharedDefs::PkgBwdRegenedStateStrV));
}

} // namespace SetupArgs
