// The "rgcfgfile" entry: the generator of the controller's open phase, run
// only in the steps where that phase belongs, then the phase marked finished.
#include "CfgLoadLog.h"
#include "SetupArgs/RegenCfg.h"
#include "SharedDefs/ErrorCodes.h"
#include "prodsel/ProdSel.h"
#include "regen/Regen.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// Logs the line as an error and returns ParameterError. Every refusal below returns before any
// Fin...Phase call, so a refused call leaves both phases as they were.
int Refuse(const std::string& line) {
    ParaLog().logError(line);
    return SharedDefs::ParameterError;
}

} // namespace

int RegenCfgFile(SharedDefs::ParaArgs& args, RegenCtl* ctl) {
    if (!ctl) return Refuse("RegenCfgFile failed, tRgMdSynCtl para not exist");
    RegenArgs a{args, ctl};
    // The select phase is tested first, and the post phase is tried only when it is not open. The
    // select generator runs only while GetCurStep() is below GetPostExtStepVal(); a step equal or
    // above is refused.
    if (ctl->ChkPrSelGenCfgPhase() == 1) {
        if (ctl->GetCurStep() >= ctl->GetPostExtStepVal())
            return Refuse(StrFormat("RegenCfgFile failed, PrSelGenCfgfile , GetCurStep() %lld error",
                                    static_cast<long long>(ctl->GetCurStep())));
        const int ret = PrSelGenCfgfile(a);
        // The phase is marked finished whatever PrSelGenCfgfile returned, and its result is handed
        // back unchanged.
        ctl->FinPrSelGenCfgPhase();
        return ret;
    }
    if (ctl->ChkPostGenCfgPhase() != 1) return Refuse("RegenCfgFile failed, ChkPostGenCfgPhase not match");
    // The post phase needs the step strictly past GetPostExtStepVal(). A step equal to that value
    // is refused in both phases, so it runs no generator.
    if (ctl->GetCurStep() <= ctl->GetPostExtStepVal())
        return Refuse(StrFormat("RegenCfgFile failed, PostGenCfgfile , GetCurStep() %lld error",
                                static_cast<long long>(ctl->GetCurStep())));
    // Mode 0 runs the backward generator, and only when GetDrMdRollCondHit() is 1. Mode 1 runs the
    // forward one. Any other mode is refused and leaves the post phase open.
    const int64_t mode = ctl->GetCargSyncMode();
    if (mode == 0) {
        if (ctl->GetDrMdRollCondHit() != 1) return Refuse("RegenCfgFile failed, GetDrMdRollCondHit not match");
        const int ret = BwdGenCfgFile(a);
        ctl->FinPostGenCfgPhase();
        return ret;
    }
    if (mode == 1) {
        const int ret = FwdGenCfgFile(a);
        ctl->FinPostGenCfgPhase();
        return ret;
    }
    return Refuse(StrFormat("RegenCfgFile failed, CargSyncMode %lld invalid",
                            static_cast<long long>(ctl->GetCargSyncMode())));
}

} // namespace SetupArgs
