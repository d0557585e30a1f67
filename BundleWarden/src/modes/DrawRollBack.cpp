// Draw roll back: a package without carried arguments meets a configuration
// that an earlier regeneration run left regenerated forward. One sub-step per
// call: extract again (always), hand over the backward-restored state, draw
// and verify, write the sync record (always).
#include "BundleWarden/CBundleWarden.h"
#include "FlowParts.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// Runs one sub-step of the draw roll back per call. StepPrereq checks the package flag and the
// step controller, and the restore-enabled check follows. RunModeSubStep then picks the sub-step
// by the controller's current step: post-extract, the backward item hand-over (named "Gen" in its
// refusal line), the target sync, or the record dump.
int CBundleWarden::PkgPostExtDrawRollMd(const SharedDefs::ParaArgs& args) {
    const char* flow = "PkgPostExtDrawRollMd";
    if (const int ret = StepPrereq(flow, args); ret != 0) return ret;
    // The mode restores backward, so a configuration with backward restore switched off is refused
    // with PkgBwdCfgRestoreDisabledErr before any sub-step runs or any step is marked.
    if (args.backward_cfg_restore_en == 0) {
        ModLog().logError("PkgPreExtract  PkgPostExtDrawRollMd, unexpect backward cfg restore disabled");
        return SharedDefs::PkgBwdCfgRestoreDisabledErr;
    }
    RebuildShared::PkgRgMdSynCtl& ctl = *args.tRgMdSynCtl;
    // Target sync returns ParameterError, or PkgProdSelectNotFindError, without marking the step
    // in three cases: this run's extraction updated nothing, the product check reports a draw-mode
    // mismatch, or the selected product is not found. Otherwise it marks the step from
    // PkgDrRollMdSync's result. On success it also counts one more step that leaves the sync
    // record to be written.
    const auto tgt_syn = [&] {
        if (GetExtUpdated() == 0) {
            ModLog().logError("PkgPostExtDrawRollMd->GetExtUpdated False");
            return SharedDefs::ParameterError;
        }
        if (PkgChkDrMdSelProdMisMatch(args) == 1) {
            ModLog().log("PkgPostExtDrawRollMd failed, PkgChkDrMdSelProdMisMatch");
            return SharedDefs::ParameterError;
        }
        if (PkgChkSelProdNotFinded(args) == 1) {
            ModLog().log("PkgPostExtDrawRollMd failed, PkgChkSelProdNotFinded 1");
            return SharedDefs::PkgProdSelectNotFindError;
        }
        if (const int ret = PkgDrRollMdSync(args); ret != 0) {
            ctl.SetTgtSynFail();
            return ret;
        }
        ctl.SetTgtSynSuc();
        PkgIncDumpExtNeed(args);
        return 0;
    };
    // Record dump marks its own step, success or failure, as ModeSubSteps requires of this
    // sub-step.
    const auto dump_rec = [&] {
        if (const int ret = PkgDrRollMdDumpRec(args); ret != 0) {
            ModLog().logError("PkgPostExtDrawRollMd DumpExtSyncRec fail");
            ctl.SetDumpRecFail();
            return ret;
        }
        ModLog().logDebug("PkgPostExtDrawRollMd->DumpExtSyncRec done.");
        ctl.SetDumpRecSuc();
        return 0;
    };
    const auto post_ext = [&] { return PkgPostExtDrRollProc(args); };
    const auto regen = [&] { return PkgDrRollMdGenData(args); };
    return RunModeSubStep(flow, ctl, {post_ext, "Gen", regen, tgt_syn, dump_rec});
}

// Checks the post-extract prerequisites and then extracts again. The caller, RunModeSubStep, marks
// the post-extract step from this result.
int CBundleWarden::PkgPostExtDrRollProc(const SharedDefs::ParaArgs& args) {
    const char* op = "PkgPostExtDrRollProc";
    if (const int ret = PostExtPrereq(op, args, true); ret != 0) return ret;
    ModLog().log("PkgPostExtDrRollProc Entry");
    return PostExtExtract(args, {op, op, false, true});
}

int CBundleWarden::PkgDrRollMdSync(const SharedDefs::ParaArgs& args) {
    return DrawSyncAndCheck(args, "PkgDrRollMdSync");
}

// Passes on DumpExtSyncRec's nonzero code after its own error line; returns 0 otherwise.
int CBundleWarden::PkgDrRollMdDumpRec(const SharedDefs::ParaArgs& args) {
    if (const int ret = DumpExtSyncRec(args); ret != 0) {
        ModLog().logError("PkgDrRollMdDumpRec DumpExtSyncRec fail");
        return ret;
    }
    return 0;
}

} // namespace BundleWarden
