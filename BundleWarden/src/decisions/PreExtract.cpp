// The pre-extract step: bring the extraction up to date, then settle the
// run's sync mode (draw, with or without rolling the configuration back, or
// regeneration) on the step controller.
#include "BundleWarden/CBundleWarden.h"
#include "ExtractorRun.h"
#include "ModLog.h"
#include "modes/FlowParts.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// State is cleared before the decision, which loads the record itself. When the extraction is
// kept, that load is what later steps read.
int CBundleWarden::PkgPreExtProc(const SharedDefs::ParaArgs& args) {
    PkgInfoReset();
    PkgChkRstReset();
    ResetExtUpdated();
    ResetRgMdExtTgtChked();
    PkgResetDumpExtNeed(args);
    if (PkgPreExtNeeded(args) == 0) {
        ModLog().log("PkgPreExtNeeded skip, not needed");
        return 0;
    }
    ModLog().log("PkgPreExtNeeded True");
    // With check_pkg true, the package path must be usable before the extractor starts.
    if (const int ret = RunPkgExtractor(args, "PkgPreExtProc", true); ret != 0) return ret;
    ModLog().logDebug("PkgPreExtProc file updated");
    // The extractor rewrote the image-info file, so the record is cleared and loaded anew. The
    // updated flag and the dump count are raised only after that load succeeds.
    PkgInfoReset();
    PkgChkRstReset();
    if (const int ret = PkgPreExtractLoad(args); ret != 0) {
        ModLog().logError(StrFormat("PkgPreExtractLoad failed, ret = 0x%08x", ret));
        return ret;
    }
    SetExtUpdated(1);
    PkgIncDumpExtNeed(args);
    return 0;
}

int CBundleWarden::PkgPreExtract(const SharedDefs::ParaArgs& args) {
    if (const int ret = StepPrereq("PkgPreExtract", args); ret != 0) return ret;
    RebuildShared::PkgRgMdSynCtl& ctl = *args.tRgMdSynCtl;
    if (ctl.ChkPreExtAvail() != 1) {
        ModLog().logError("PkgPreExtract failed, Pre Extract not available");
        return SharedDefs::FileCheckErr;
    }
    // The outcome of the extraction is recorded on the controller. A failure later in this method
    // still leaves it marked successful.
    if (const int ret = PkgPreExtProc(args); ret != 0) {
        ctl.SetPreExtFail();
        return ret;
    }
    ctl.SetPreExtSuc();
    // No carg means draw mode. A configuration in the forward-regenerated state then needs a
    // roll-back, allowed only when backward_cfg_restore_en is nonzero.
    if (pkginfo.GetCargCfgStat() == 0) {
        ctl.SetCargSyncMode(SharedDefs::SynIniCfgBinsDrawFromPkg);
        ModLog().log("PkgPreExtract Default SyncDrawMode");
        if (const int ret = PkgPreExtDrMdCoherentChk(); ret != 0) {
            ModLog().logError("PkgPreExtract PkgPreExtDrMdCoherentChk failed");
            return ret;
        }
        if (args.pkg_inicfg_regened_intv == SharedDefs::PkgFwdRegenedStateIntV) {
            if (args.backward_cfg_restore_en == 0) {
                ModLog().logError("PkgPreExtract  DrMdRollCondHit, but backward cfg restore disabled");
                return SharedDefs::PkgBwdCfgRestoreDisabledErr;
            }
            ModLog().log("PkgPreExtract  DrMdRollCondHit");
            ctl.SetDrMdRollCondHit(1);
            return 0;
        }
        ctl.SetDrMdRollCondHit(0);
        return 0;
    }
    // With carg configured, only the regeneration mode is accepted; any other mode ends in
    // ParameterError.
    if (pkginfo.GetCargSyncMode() == SharedDefs::SynPkgBinsRegenIniCfgFile) {
        ctl.SetCargSyncMode(SharedDefs::SynPkgBinsRegenIniCfgFile);
        ModLog().log("PkgPreExtract SyncRegenMode");
        return 0;
    }
    ModLog().log(StrFormat("PkgPreExtract SyncMode invalid %lld", static_cast<long long>(pkginfo.GetCargSyncMode())));
    return SharedDefs::ParameterError;
}

// Used by PkgPreExtract only in draw mode, with the warning for unloaded primary info switched on.
int CBundleWarden::PkgPreExtDrMdCoherentChk() { return DrMdBl2Coherence("PkgPreExtDrMdCoherentChk", true); }

} // namespace BundleWarden
