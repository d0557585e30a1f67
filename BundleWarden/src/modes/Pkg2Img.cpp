// The package command: one call carries out the current step of a package
// run, as the host's step controller names it.
#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// Checks the package flag, step controller and transfer parameters, then acts on the current step.
// Product-selection generation and pre-extract run their own flows, and product-selection load is
// refused. Any later step needs a successful pre-extract and loaded carried arguments before a
// post-extract mode is chosen.
int CBundleWarden::Pkg2Img(const SharedDefs::ParaArgs& args) {
    if (args.pkgflag != 1) {
        ModLog().logError(StrFormat("Pkg2Img step err, pkgflag not configured, 0x%08x", SharedDefs::ParameterError));
        return SharedDefs::ParameterError;
    }
    if (!args.tRgMdSynCtl) {
        ModLog().logError("Pkg2Img step err, tRgMdSynCtl para not exist");
        return SharedDefs::ParameterError;
    }
    if (!args.tTransPara) {
        ModLog().logError("Pkg2Img step err, tTransPara not exist.");
        return SharedDefs::ParameterError;
    }
    RebuildShared::PkgRgMdSynCtl& ctl = *args.tRgMdSynCtl;
    if (ctl.ChkCurStepPrSelGen() == 1) {
        const int ret = PkgProdSelFlow(args);
        if (ret != 0) ModLog().logError(StrFormat("Pkg2Img step err, ChkCurInPrSelSteps 0x%x", ret));
        return ret;
    }
    if (ctl.ChkCurStepPrSelLoad() == 1) {
        ModLog().logError(StrFormat("Pkg2Img step err, ChkCurStepPrSelLoad, ret 0x%x", SharedDefs::ParameterError));
        return SharedDefs::ParameterError;
    }
    if (ctl.ChkCurStepPreExt() == 1) {
        const int ret = PkgPreExtract(args);
        if (ret != 0) ModLog().logError(StrFormat("Pkg2Img step err, PkgPreExtract 0x%x", ret));
        return ret;
    }
    if (ctl.ChkPreExtSuc() != 1) {
        ModLog().logError("Pkg2Img step err, ChkPreExtSuc 0");
        return SharedDefs::FileCheckErr;
    }
    if (pkginfo.GetCargLoaded() == 0) {
        ModLog().logError("Pkg2Img step err, GetCargLoaded 0");
        return SharedDefs::FileCheckErr;
    }
    // No carried configuration means drawing. A draw roll back is chosen only when the controller
    // recorded its condition hit, and then only if regeneration and roll back are supported;
    // otherwise the ordinary draw mode runs.
    if (pkginfo.GetCargCfgStat() == 0) {
        ModLog().log("Pkg2Img no carg cfg, default sync draw mode.");
        if (ctl.GetDrMdRollCondHit() == 1) {
            if (PkgChkRgAndDrRollSup(args) == 0) {
                ModLog().logError("Pkg2Img DrawRollBack mode not allowed, please check config.");
                return SharedDefs::ParameterError;
            }
            return PkgPostExtDrawRollMd(args);
        }
        const int ret = PkgPostExtDrawMode(args);
        // Only the ordinary draw path marks post-extract success here. The draw roll back marks
        // its own sub-steps through RunModeSubStep.
        if (ret == 0) ctl.SetPostExtSuc();
        return ret;
    }
    const int64_t pkg_mode = pkginfo.GetCargSyncMode();
    // The sync mode the controller stored during product-selection generation must equal the
    // package's carried mode. A mismatch returns ParameterError, though it is logged only at
    // warning level.
    if (ctl.GetCargSyncMode() != pkg_mode) {
        ModLog().logWarn(StrFormat("Pkg2Img sync mode (%lld, %lld) in synctl and pkg not match .",
                                   static_cast<long long>(ctl.GetCargSyncMode()), static_cast<long long>(pkg_mode)));
        return SharedDefs::ParameterError;
    }
    // With carried configuration, only the regeneration mode is accepted, and only when supported.
    // The draw mode, or any other mode value, is ParameterError.
    if (pkg_mode == SharedDefs::SynIniCfgBinsDrawFromPkg) {
        ModLog().logError("Pkg2Img carg cfg, sync draw mode not allowed.");
        return SharedDefs::ParameterError;
    }
    if (pkg_mode == SharedDefs::SynPkgBinsRegenIniCfgFile) {
        if (PkgChkRgAndDrRollSup(args) == 0) {
            ModLog().logError("Pkg2Img Regen Mode not allowed, please check config.");
            return SharedDefs::ParameterError;
        }
        return PkgPostExtRegenMode(args);
    }
    ModLog().logError(StrFormat("Pkg2Img step, sync draw mode err %lld.", static_cast<long long>(pkg_mode)));
    return SharedDefs::ParameterError;
}

} // namespace BundleWarden
