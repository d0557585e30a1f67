// Draw mode, the whole post-extract part of an old-format package run in one
// call: extract again when the targets are not current, copy the images onto
// the configured files, verify them and write the sync record.
#include <cstdio>

#include "BundleWarden/CBundleWarden.h"
#include "Journal/ExceptionHook.h"
#include "FlowParts.h"
#include "ModLog.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "decisions/ExtractorRun.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// Runs the prerequisites, the state test, the need test, extraction, the product checks, the draw
// sync and the record dump in that order. Each nonzero code ends the run at once.
int CBundleWarden::PkgPostExtDrawMode(const SharedDefs::ParaArgs& args) {
    if (const int ret = PostExtPrereq("PkgPostExtDrawMode", args, true); ret != 0) return ret;
    // An old-format package accepts only the initial-unchanged or the backward-regenerated
    // configuration state.
    if (args.pkg_inicfg_regened_intv != SharedDefs::PkgInitialNoChgStateIntV &&
        args.pkg_inicfg_regened_intv != SharedDefs::PkgBwdRegenedStateIntV) {
        ModLog().logError("PkgPostExtDrawMode failed, Old format package can't use a configuration file for new "
                          "format package.");
        return SharedDefs::PkgOFmtUsingCfgForPkgNFmtErr;
    }
    // SetChkRstNeed records whether this run went on to extract and check: 0 on a skip, 1 from
    // here on, even if a later step fails.
    if (PkgDrMdPostExtNeeded(args) == 0) {
        ModLog().log("PkgDrMdPostExtNeeded skip, not needed");
        SetChkRstNeed(0);
        return 0;
    }
    ModLog().log("PkgDrMdPostExtNeeded True");
    SetChkRstNeed(1);
    // Both flags are false, so in draw mode the target-checked flag is not reset and the dump
    // counter is not raised.
    if (const int ret = PostExtExtract(args, {"PkgPostExtDrawMode", "PkgPostExtLoad", false, false}); ret != 0)
        return ret;
    // The product checks read the record reloaded by PostExtExtract.
    if (PkgChkDrMdSelProdMisMatch(args) == 1) {
        ModLog().log("PkgPostExtDrawMode failed, PkgChkDrMdSelProdMisMatch");
        return SharedDefs::ParameterError;
    }
    if (PkgChkSelProdNotFinded(args) == 1) {
        ModLog().log("PkgPostExtDrawMode failed, PkgChkSelProdNotFinded 1");
        return SharedDefs::PkgProdSelectNotFindError;
    }
    ModLog().logDebug("PkgPostExtDrawMode->PkgLoadPrimInfo done.");
    if (const int ret = DrawSyncAndCheck(args, "PkgPostExtDrawMode"); ret != 0) return ret;
    // The sync record is written only after the images were synced and verified, so a run that
    // fails earlier leaves the previous record in place.
    if (const int ret = DumpExtSyncRec(args); ret != 0) {
        ModLog().logError("PkgPostExtDrawMode DumpExtSyncRec fail");
        return ret;
    }
    ModLog().logDebug("PkgPostExtDrawMode->DumpExtSyncRec done.");
    ModLog().log("PkgPostExtDrawMode finish");
    return 0;
}

// The extractor's presence is checked before any state is cleared, so a missing program leaves the
// loaded record untouched. The package file is not checked (check_pkg is false).
int CBundleWarden::PostExtExtract(const SharedDefs::ParaArgs& args, const PostExtRun& run) {
    if (const int ret = ChkPkgExtractor(args, run.op); ret != 0) return ret;
    PkgInfoReset();
    PkgChkRstReset();
    if (run.clear_tgt_chked) ResetRgMdExtTgtChked();
    if (const int ret = RunPkgExtractor(args, run.op, false); ret != 0) return ret;
    ModLog().logDebug(StrFormat("%s file updated", run.op));
    // The updated flag is raised before the reload, so it stays 1 even when PkgPostExtLoad fails.
    SetExtUpdated(1);
    if (run.count_dump) PkgIncDumpExtNeed(args);
    if (const int ret = PkgPostExtLoad(args); ret != 0) {
        ModLog().logError(StrFormat("%s fail 0x%08x", run.reload_op, ret));
        ModLog().logError(StrFormat("%s fail", run.op));
        return ret;
    }
    return 0;
}

int CBundleWarden::DrawSyncAndCheck(const SharedDefs::ParaArgs& args, const char* op) {
    // Any exception from the sync becomes FileCheckErr, with its description on stderr. The target
    // check below is outside the try, so its exceptions pass to the caller.
    try {
        if (const int ret = PkgSyncBurnBinsDrMd(args); ret != 0) {
            ModLog().logError(StrFormat("PkgSyncBurnBinsDrMd fail 0x%08x", ret));
            ModLog().logError(StrFormat("%s fail", op));
            return ret;
        }
        ModLog().logDebug("PkgExtract->PkgSyncBurnBinsDrMd done");
    } catch (...) {
        ModLog().logError("PkgPostExtDrawModePkg SyncBurnBins except");
        ModLog().logError(StrFormat("%s fail", op));
        std::fprintf(stderr, "%s\n", Journal::DescribeException(std::current_exception()).c_str());
        return SharedDefs::FileCheckErr;
    }
    if (const int ret = PkgImgTgtDrMdChk(args); ret != 0) {
        ModLog().logError(StrFormat("%s PkgImgTgtDrMdChk fail", op));
        return ret;
    }
    return 0;
}

bool CBundleWarden::AnyPartLoaded() const {
    return pkginfo.GetPrimLoaded() == 1 || pkginfo.GetPToolVerLoaded() == 1 || pkginfo.GetCargLoaded() == 1 ||
           pkginfo.GetExtSyncRecLoaded() == 1;
}

// Passes when at least one of the four record parts reports loaded; a failure is logged only at
// debug level.
int CBundleWarden::LoadedPrereq(const char* op) const {
    if (AnyPartLoaded()) return 0;
    ModLog().logDebug(StrFormat("%s load stat err", op));
    return SharedDefs::ParameterError;
}

// Checks run in this order: package flags, something loaded, then, when asked, the format rule
// with logging on. A new-format package is therefore refused only after its reasons are logged.
int CBundleWarden::PostExtPrereq(const char* op, const SharedDefs::ParaArgs& args, bool old_format_only) const {
    if (const int ret = PkgFlagPrereq(op, args); ret != 0) return ret;
    if (const int ret = LoadedPrereq(op); ret != 0) return ret;
    if (old_format_only && PkgChkRuleOldOrNew(args, 1) == 1) {
        ModLog().logError(StrFormat("%s failed, new toolver configed, illegal .", op));
        return SharedDefs::ParameterError;
    }
    return 0;
}

// Only a valid bl2 image fails. warn_unloaded adds a warning, never a failure, when the primary
// info is not loaded.
int CBundleWarden::DrMdBl2Coherence(const char* op, bool warn_unloaded) const {
    if (warn_unloaded && pkginfo.GetPrimLoaded() != 1) ModLog().logWarn(StrFormat("%s GetPrimLoaded 0, err", op));
    if (pkginfo.bl2_image.valid == 1) {
        ModLog().logError(StrFormat("%s bl2_image valid, err", op));
        return SharedDefs::ParameterError;
    }
    return 0;
}

} // namespace BundleWarden
