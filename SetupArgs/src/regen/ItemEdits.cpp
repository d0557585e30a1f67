/*
 * Single-item edits that report whether they changed the in-memory document, plus read-only tests
 * of whether an item is missing or holds anything but the initial no-change state.
 */
#include "regen/ItemEdits.h"

#include "CfgLoadLog.h"
#include "SharedDefs/Constants.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

int RegenItemTestAndSetVal(IniFile& cf, const std::string& section_x, const std::string& key_x,
                           const std::string& val_x) {
    // When the section is missing, the section and key are both added and the result is 1.
    if (!cf.HasSection(section_x)) {
        cf.AddSection(section_x);
        ParaLog().log(StrFormat("RegenItemTestAndSetVal, %s[%s] = %s, sec and key added", section_x.c_str(),
                                key_x.c_str(), val_x.c_str()));
        cf.Set(section_x, key_x, val_x);
        return 1;
    }
    if (!cf.HasOption(section_x, key_x)) {
        cf.Set(section_x, key_x, val_x);
        ParaLog().log(StrFormat("RegenItemTestAndSetVal, %s[%s] = %s, key added", section_x.c_str(),
                                key_x.c_str(), val_x.c_str()));
        return 1;
    }
    // A value with blanks at its ends is stored without them: compared as it
    // would read back, it is no change on the next pass.
    const std::string old = cf.Get(section_x, key_x);
    // Compared in read-back form, " 5 " against a stored "5" gives 0 and nothing is written.
    if (old == IniFile::ReadBackForm(key_x, val_x)) return 0;
    ParaLog().log(StrFormat("RegenItemTestAndSetVal, %s[%s] '%s' to '%s'", section_x.c_str(), key_x.c_str(),
                            old.c_str(), val_x.c_str()));
    cf.Set(section_x, key_x, val_x);
    return 1;
}

int RegenItemTestMiss(const IniFile& cf, const std::string& section_x, const std::string& key_x) {
    if (!cf.HasSection(section_x)) {
        ParaLog().log(StrFormat("RegenItemTestMiss, %s[%s] , sec miss", section_x.c_str(), key_x.c_str()));
        return 1;
    }
    if (!cf.HasOption(section_x, key_x)) {
        ParaLog().log(StrFormat("RegenItemTestMiss, %s[%s] , key miss", section_x.c_str(), key_x.c_str()));
        return 1;
    }
    return 0;
}

int RegenItemChkRegened(const IniFile& cf, const std::string& section_x, const std::string& key_x) {
    if (!cf.HasSection(section_x) || !cf.HasOption(section_x, key_x)) return 0;
    // A missing item gives 0, the same as the initial no-change value, so an absent state item
    // counts as not regenerated.
    return cf.Get(section_x, key_x) == SharedDefs::PkgInitialNoChgStateStrV ? 0 : 1;
}

// Only cf is read; the parameter record is ignored.
int RegenChkCfgRegened(const SharedDefs::ParaArgs&, const IniFile& cf) {
    return RegenItemChkRegened(cf, "package_info", "pkg_inicfg_regened_state");
}

} // namespace SetupArgs
