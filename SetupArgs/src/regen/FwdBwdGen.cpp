// The generators of the post-extract phase: forward regeneration from the
// items of a regeneration-mode package, rewriting the file only when it
// changed, and backward regeneration, which always rewrites it.
#include <stdexcept>

#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "SharedDefs/ErrorCodes.h"
#include "prodsel/CfgRewrite.h"
#include "prodsel/ProdSel.h"
#include "regen/Regen.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// A missing controller throws rather than returning an error code.
RegenCtl& CtlOf(const RegenArgs& a, const char* op) {
    if (!a.tRgMdSynCtl) throw std::logic_error(std::string(op) + ": no package step controller");
    return *a.tRgMdSynCtl;
}

} // namespace

// Order: the coherence rules, the package state, bootld2 agreement, the four image sections, then
// the flex sections. The first failure returns before any rewrite, so the file stays as read.
int FwdGenCfgFile(RegenArgs& a) {
    RegenCtl& ctl = CtlOf(a, "FwdGenCfgFile");
    const std::optional<GenTarget> target = FindTopCfgFile("FwdGenCfgFile");
    if (!target) return SharedDefs::FileNotExistErr;
    const ParaLogOn logOn;
    IniFile cf;
    if (const int r = detail::ReadCfgFile(target->cfgfile, cf)) return r;

    if (const int r = CoherentChkAs(cf, "FwdGenIniCoherentChk")) {
        ParaLog().logError("FwdGenCfgFile FwdGenIniCoherentChk failed");
        return r;
    }
    if (const int r = RegenRegenerateStateCfg(a, cf)) {
        ParaLog().logError("Fwd RegenRegenerateStateCfg fail");
        return r;
    }
    // Agreement is checked on the file as read, before RegenRESCfg may remove bootld2.
    if (const int r = FwdGenRESDataCoherentChk(a, cf)) {
        ParaLog().logError("FwdGenCfgFile FwdGenRESCoherentChk fail");
        return r;
    }
    // Of these four, only bootld2 may be absent from the items; the others then fail with
    // ParameterError.
    for (const char* section : {"bootloader", "bootld2", "system", "cp_system"}) {
        if (const int r = RegenRESCfg(a, cf, section)) {
            ParaLog().logError(StrFormat("Fwd RegenRESCfg fail, section_x %s", section));
            return r;
        }
    }
    if (const int r = RegenCfgPkgFlxs(a, cf)) return r;

    // The value is 1 when some step marked the items changed. The update flag is set to 1 only
    // from inside the rewrite's callback, and to 0 on the skip path.
    if (ctl.GetCfgChgVal() == 1) {
        SafeRewrite(cf, *target, a.args, [&] {
            ctl.SetRegenCfgUpdFlag(1);
            ParaLog().log("FwdGenCfgFile update suc");
        });
    } else {
        ctl.SetRegenCfgUpdFlag(0);
        ParaLog().log("FwdGenCfgFile update skip");
    }
    return 0;
}

// The flex sections are cleared before the state item is written, and the file is rewritten even
// when nothing changed.
int BwdGenCfgFile(RegenArgs& a) {
    RegenCtl& ctl = CtlOf(a, "BwdGenCfgFile");
    const std::optional<GenTarget> target = FindTopCfgFile("BwdGenCfgFile");
    if (!target) return SharedDefs::FileNotExistErr;
    const ParaLogOn logOn;
    IniFile cf;
    if (const int r = detail::ReadCfgFile(target->cfgfile, cf)) return r;

    if (const int r = CoherentChkAs(cf, "BwdGenIniCoherentChk")) {
        ParaLog().logError("BwdGenCfgFile BwdGenIniCoherentChk fail");
        return r;
    }
    if (const int r = BwdClearPkgFlxs(a, cf)) return r;
    if (const int r = BwdGenStateCfg(a, cf)) {
        ParaLog().logError("Bwd BwdGenStateCfg fail");
        return r;
    }
    SafeRewrite(cf, *target, a.args, [&] {
        ctl.SetRegenCfgUpdFlag(1);
        ParaLog().log("BwdGenCfgFile update suc");
    });
    return 0;
}

} // namespace SetupArgs
