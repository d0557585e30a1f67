// The image sections and the package flex sections of the top configuration
// file brought in line with the items of an extracted package, forward, and
// the package flex sections removed, backward.
#include <algorithm>

#include "CfgLoadLog.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "regen/ItemEdits.h"
#include "regen/Regen.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// The key list is fetched again and searched linearly on each call.
bool HasItemSection(RegenCtl& ctl, const std::string& section) {
    const std::vector<std::string> keys = ctl.GetCfgKeys();
    return std::find(keys.begin(), keys.end(), section) != keys.end();
}

std::string PkgFlxName(int i) { return "pkgflx" + std::to_string(i); }

} // namespace

// A section in the items has each item set, and keys in cf that the items lack are left alone.
// bootld2 absent from the items is removed from cf; any other absent section is an error.
int RegenRESCfg(RegenArgs& a, IniFile& cf, const std::string& section_x) {
    if (!a.tRgMdSynCtl) {
        ParaLog().logError("RegenRESCfg failed, tRgMdSynCtl para not exist");
        return SharedDefs::ParameterError;
    }
    RegenCtl& ctl = *a.tRgMdSynCtl;
    if (HasItemSection(ctl, section_x)) {
        // A listed section that yields no items changes nothing and still succeeds.
        if (const std::optional<RegenItems> items = ctl.GetSectionItems(section_x)) {
            for (const auto& [key, value] : *items) {
                if (RegenItemTestAndSetVal(cf, section_x, key, value) == 1) {
                    ctl.SetCfgChged();
                    ParaLog().log(StrFormat("RegenRESCfg %s update", key.c_str()));
                }
            }
        }
    } else if (section_x != "bootld2") {
        ParaLog().logError(StrFormat("RegenRESCfg, section_x %s not configured illegal", section_x.c_str()));
        return SharedDefs::ParameterError;
    } else if (cf.RemoveSection(section_x)) {
        ctl.SetCfgChged();
        ParaLog().log(StrFormat("RegenRESCfg %s remove", section_x.c_str()));
    }
    ParaLog().logDebug(StrFormat("RegenRESCfg %s suc", section_x.c_str()));
    return 0;
}

int RegenCfgPkgFlxs(RegenArgs& a, IniFile& cf) {
    if (!a.tRgMdSynCtl) {
        ParaLog().logError("RegenCfgPkgFlxs failed, tRgMdSynCtl para not exist");
        return SharedDefs::ParameterError;
    }
    RegenCtl& ctl = *a.tRgMdSynCtl;
    // Each index up to gMaxPkgFlxNum: a section in the items is merged and one not listed is
    // removed from cf.
    for (int i = 0; i < SharedDefs::gMaxPkgFlxNum; ++i) {
        const std::string section = PkgFlxName(i);
        if (HasItemSection(ctl, section)) {
            const std::optional<RegenItems> items = ctl.GetSectionItems(section);
            // Listed but without items, the section is left as it is instead of being removed.
            if (!items) continue;
            for (const auto& [key, value] : *items) {
                if (RegenItemTestAndSetVal(cf, section, key, value) == 1) {
                    ctl.SetCfgChged();
                    ParaLog().log(StrFormat("RegenCfgPkgFlxs %s %s update", section.c_str(), key.c_str()));
                }
            }
        } else if (cf.RemoveSection(section)) {
            ctl.SetCfgChged();
            ParaLog().log(StrFormat("RegenCfgPkgFlxs %s remove", section.c_str()));
        }
    }
    ParaLog().logDebug("RegenCfgPkgFlxs suc");
    return 0;
}

int FwdGenRESDataCoherentChk(RegenArgs& a, const IniFile& cf) {
    // Either both the items and the file have bootld2, or neither does.
    const bool regened = HasItemSection(*a.tRgMdSynCtl, "bootld2");
    const bool configured = cf.HasSection("bootld2");
    if (regened && !configured) {
        ParaLog().logError("FwdGenRESDataCoherentChk fail, bootld2 regened, but section not configured");
        return SharedDefs::ParameterError;
    }
    if (!regened && configured) {
        ParaLog().logError("FwdGenRESDataCoherentChk fail, bootld2 not regened, but section configured");
        return SharedDefs::ParameterError;
    }
    return 0;
}

int BwdClearPkgFlxs(RegenArgs& a, IniFile& cf) {
    unsigned bits = 0;
    for (int i = 0; i < SharedDefs::gMaxPkgFlxNum; ++i) {
        if (!cf.RemoveSection(PkgFlxName(i))) continue;
        // Bit i marks a removed section: removing pkgflx0 and pkgflx2 logs 0x5.
        bits |= 1u << i;
        a.tRgMdSynCtl->SetCfgChged();
    }
    ParaLog().logDebug(StrFormat("BwdClearPkgFlxs pkgflx bits map 0x%x ", bits));
    return 0;
}

} // namespace SetupArgs
