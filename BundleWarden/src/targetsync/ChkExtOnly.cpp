// The host's check-only command: are the images that the configuration uses
// still current with the package? No extractor, no copy, no record.
#include <memory>

#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// Requires pkgflag 1, then clears the package info and the check results and runs the pre-extract
// check. The carried arguments then choose the branch: the default draw checks when no pkgarg was
// given, otherwise the regen checks, which are allowed only in SynPkgBinsRegenIniCfgFile mode.
int CBundleWarden::PkgChkExtOnly(SharedDefs::ParaArgs& args) {
    if (args.pkgflag != 1) {
        ModLog().logError(StrFormat("PkgChkExtOnly failed, pkgflag not configured, 0x%08x", SharedDefs::ParameterError));
        return SharedDefs::ParameterError;
    }
    // A fresh controller in the command's own copy: the host's is not advanced.
    args.tRgMdSynCtl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
    PkgInfoReset();
    PkgChkRstReset();
    // Any nonzero result is reported as needing a reload, whatever the code was.
    if (PkgPreExtNeeded(args) != 0) {
        ModLog().log("PkgChkExtOnly failed, pre extract needed");
        return SharedDefs::PkgChkExtNeedReloadErr;
    }
    // A carried-argument stage that failed leaves this flag 0.
    if (pkginfo.GetCargLoaded() == 0) {
        ModLog().logError("PkgChkExtOnly failed, GetCargLoaded 0");
        return SharedDefs::FileCheckErr;
    }
    // CfgStat 0 means the image-info file had no "pkgarg" at all.
    if (pkginfo.GetCargCfgStat() == 0) {
        ModLog().log("PkgChkExtOnly(default sync draw mode).");
        if (PkgDrMdPostExtNeeded(args) != 0) {
            ModLog().log("PkgChkExtOnly failed, PkgDrMdPostExtNeeded");
            return SharedDefs::PkgChkExtNotPassErr;
        }
        if (PkgChkOnlyDrMdCoherentChk(args) != 0) {
            ModLog().log("PkgChkExtOnly PkgChkOnlyDrMdCoherentChk failed");
            return SharedDefs::PkgChkExtNotPassErr;
        }
        // Only a result of 1 fails here; any other value lets the check go on.
        if (PkgChkDrMdSelProdMisMatch(args) == 1) {
            ModLog().log("PkgChkExtOnly failed, PkgChkDrMdSelProdMisMatch");
            return SharedDefs::ParameterError;
        }
        if (PkgChkSelProdNotFinded(args) == 1) {
            ModLog().log("PkgChkExtOnly failed, DrMd PkgChkSelProdNotFinded 1");
            return SharedDefs::PkgProdSelectNotFindError;
        }
        return 0;
    }
    // Draw mode given explicitly in pkgarg is refused; it is accepted only as the default when
    // pkgarg is absent.
    if (pkginfo.GetCargSyncMode() == SharedDefs::SynIniCfgBinsDrawFromPkg) {
        ModLog().log("PkgChkExtOnly failed, GetCargSyncMode DrawMode not allow");
        return SharedDefs::ParameterError;
    }
    if (pkginfo.GetCargSyncMode() != SharedDefs::SynPkgBinsRegenIniCfgFile) {
        ModLog().log(StrFormat("PkgChkExtOnly failed, sync_mode %lld unexpected",
                               static_cast<long long>(pkginfo.GetCargSyncMode())));
        return SharedDefs::ParameterError;
    }
    ModLog().logWarn("PkgChkExtOnly(regen mode).");
    // Uses the fresh controller made above.
    if (PkgRgMdPostExtNeeded(args, args.tRgMdSynCtl) != 0) {
        ModLog().log("PkgChkExtOnly failed, PkgRgMdPostExtNeeded");
        return SharedDefs::PkgChkExtNotPassErr;
    }
    if (PkgChkRgMdSelProdChged(args) == 1) {
        ModLog().log("PkgChkExtOnly failed, PkgChkRgMdSelProdChged");
        return SharedDefs::ParameterError;
    }
    if (PkgChkSelProdNotFinded(args) == 1) {
        ModLog().log("PkgChkExtOnly failed, RgMd PkgChkSelProdNotFinded 1");
        return SharedDefs::PkgProdSelectNotFindError;
    }
    return 0;
}

// The second argument is always true in this call.
int CBundleWarden::PkgChkOnlyDrMdCoherentChk(const SharedDefs::ParaArgs&) {
    return DrMdBl2Coherence("PkgChkOnlyDrMdCoherentChk", true);
}

} // namespace BundleWarden
