// The product-selection generation step: the package's data images
// ("MVRGD") extracted, copied into the carried product's regeneration folder
// and verified, then the product-selection items handed over. Without
// product selection the step only masks the product-selection phase.
#include "BundleWarden/CBundleWarden.h"
#include "FlowParts.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "decisions/ExtractorRun.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

int CBundleWarden::PkgProdSelFlow(const SharedDefs::ParaArgs& args) {
    if (const int ret = StepPrereq("PkgProdSelFlow", args); ret != 0) return ret;
    const RebuildShared::PkgRgMdSynCtl& ctl = *args.tRgMdSynCtl;
    if (ctl.ChkCurStepPrSelGen() != 1) {
        ModLog().logError(
            StrFormat("PkgProdSelFlow failed, step %lld not callable", static_cast<long long>(ctl.GetCurStep())));
        return SharedDefs::FileCheckErr;
    }
    if (ctl.ChkPrSelGenAvail() != 1) {
        ModLog().logError("PkgProdSelFlow failed, PrSelGen not available");
        return SharedDefs::FileCheckErr;
    }
    return PkgProdSelGen(args);
}

int CBundleWarden::PkgProdSelGen(const SharedDefs::ParaArgs& args) {
    if (PkgChkSelProdSup(args) == 0) {
        PkgSetPrGenCfgMasked(args);
        return 0;
    }
    PkgClrPrGenCfgMask(args);
    if (PkgChkRdyForPrSelGen(args) == 0) {
        ModLog().logError("PkgProdSelGen PkgChkRdyForPrSelGen 0");
        return SharedDefs::ParameterError;
    }
    PkgInfoReset();
    PkgChkRstReset();
    ResetExtUpdated();
    ResetRgMdExtTgtChked();
    PkgResetDumpExtNeed(args);
    if (PkgPrSelGenExtNeeded(args) == 0) {
        ModLog().log("PkgPrSelGenExtNeeded skip, not needed");
        return PkgPrSelGenData(args);
    }
    ModLog().log("PkgPrSelGenExtNeeded True");
    if (const int ret = RunPkgExtractor(args, "PkgProdSelGen", true); ret != 0) return ret;
    ModLog().logDebug("PkgProdSelGen file updated");
    PkgInfoReset();
    PkgChkRstReset();
    if (const int ret = PkgPrSelGenExtLoad(args); ret != 0) {
        ModLog().logError(StrFormat("PkgProdSelGen failed, ret = 0x%08x", ret));
        return ret;
    }
    // The copies are checked against a fresh extraction: set before them, so
    // that a slow extractor does not fail the modification-time rule.
    SetExtUpdated(1);
    if (const int ret = PkgSyncMVGDCmnMd(args); ret != 0) {
        ResetExtUpdated();
        ModLog().logError(StrFormat("PkgProdSelGen PkgSyncMVGDCmnMd failed, ret = 0x%08x", ret));
        return ret;
    }
    if (const int ret = PkgChkTgtBinsMVR(args); ret != 0) {
        ResetExtUpdated();
        ModLog().logError(StrFormat("PkgProdSelGen PkgChkTgtBinsMVR failed, ret = 0x%08x", ret));
        return ret;
    }
    PkgIncDumpExtNeed(args);
    return PkgPrSelGenData(args);
}

int CBundleWarden::PkgProdSelLoad(const SharedDefs::ParaArgs& args) {
    PkgChkSelProdSup(args);
    return 0;
}

} // namespace BundleWarden
