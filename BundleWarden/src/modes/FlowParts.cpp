/*
 * Shared entry checks and sub-step dispatch for the step-walking package modes. A mode entry calls
 * StepPrereq first, which runs PkgFlagPrereq and then requires a step controller. RunModeSubStep
 * then asks the controller which step is current and runs the matching ModeSubSteps function,
 * marking the post-extract step itself. CtlOf is for callers that expect a controller and throws
 * when the record has none.
 */
#include "FlowParts.h"

#include <stdexcept>

#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

RebuildShared::PkgRgMdSynCtl& CtlOf(const SharedDefs::ParaArgs& args) {
    if (!args.tRgMdSynCtl) throw std::invalid_argument("the parameter record carries no package step controller");
    return *args.tRgMdSynCtl;
}

int PkgFlagPrereq(const char* op, const SharedDefs::ParaArgs& args) {
    if (args.pkgflag == 1) return 0;
    ModLog().logError(StrFormat("%s failed, pkgflag not configured, 0x%08x", op, SharedDefs::ParameterError));
    return SharedDefs::ParameterError;
}

int StepPrereq(const char* op, const SharedDefs::ParaArgs& args) {
    if (const int ret = PkgFlagPrereq(op, args); ret != 0) return ret;
    if (!args.tRgMdSynCtl) {
        ModLog().logError(StrFormat("%s failed, tRgMdSynCtl para not exist", op));
        return SharedDefs::ParameterError;
    }
    return 0;
}

// Rows are tested in fixed order: post-extract, hand-over, target sync, dump. The first row whose
// step is current is the only one run, even if a later check would also report 1.
int RunModeSubStep(const char* flow, RebuildShared::PkgRgMdSynCtl& ctl, const ModeSubSteps& steps) {
    using Ctl = RebuildShared::PkgRgMdSynCtl;
    const struct {
        int (Ctl::*is_current)() const;
        int (Ctl::*available)() const;
        const char* name;
        const std::function<int()>& run;
    } table[] = {{&Ctl::ChkCurStepPostExt, &Ctl::ChkPostExtAvail, "Post Extract", steps.post_ext},
                 {&Ctl::ChkCurStepRegen, &Ctl::ChkRegenAvail, steps.regen_name, steps.regen},
                 {&Ctl::ChkCurStepTgtSyn, &Ctl::ChkTgtSynAvail, "TgtSyn", steps.tgt_syn},
                 {&Ctl::ChkCurStepDumpRec, &Ctl::ChkDumpRecAvail, "DumpRec", steps.dump_rec}};
    for (const auto& s : table) {
        if ((ctl.*s.is_current)() != 1) continue;
        if ((ctl.*s.available)() != 1) {
            ModLog().logError(StrFormat("%s failed, %s not available", flow, s.name));
            return SharedDefs::FileCheckErr;
        }
        // Row identity is found by address: only the post_ext function's result is marked here.
        // The other sub-steps' results are returned unmarked.
        if (&s.run != &steps.post_ext) return s.run();
        const int ret = s.run();
        // A nonzero result marks post-extract failed and 0 marks it succeeded; either way the code
        // is returned unchanged.
        ret != 0 ? ctl.SetPostExtFail() : ctl.SetPostExtSuc();
        return ret;
    }
    ModLog().logError(StrFormat("%s failed, step not callable", flow));
    return SharedDefs::FileCheckErr;
}

} // namespace BundleWarden
