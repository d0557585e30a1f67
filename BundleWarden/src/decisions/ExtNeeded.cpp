// Whether a package step must run the extractor again, or whether the
// extraction on disk still serves: the sync record, the package file, the
// configuration's regeneration state, the product, and the targets.
#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// 1 with the decision's line when the sync record says extract again.
int CBundleWarden::SyncRecSaysExtract(const SharedDefs::ParaArgs& args, const char* decision) const {
    // Reasons are tried in order and only the first that holds is logged. For example, a loaded
    // record whose configuration is not set yet answers 1 with "ExtSyncRec not cfged yet", and
    // ChkPkgUpdated is never asked.
    const char* why = nullptr;
    if (pkginfo.GetExtSyncRecLoaded() == 0) why = "ExtSyncRec not loaded";
    else if (pkginfo.GetExtSyncRecCfgStat() == 0) why = "ExtSyncRec not cfged yet";
    else if (pkginfo.extract_sync_rec.ChkPkgUpdated(args) != 0) why = "pkg updated";
    if (!why) return 0;
    ModLog().log(StrFormat("%s True, %s", decision, why));
    return 1;
}

// Answers 1 to extract again, 0 to keep the extraction, or the nonzero error of the load. The load
// must come first because every later test reads the record it fills.
int CBundleWarden::PkgPrSelGenExtNeeded(const SharedDefs::ParaArgs& args) {
    if (const int ret = PkgPrSelGenExtLoad(args); ret != 0) {
        ModLog().logError("PkgPrSelGenExtNeeded failed");
        return ret;
    }
    if (SyncRecSaysExtract(args, "PkgPrSelGenExtNeeded")) return 1;
    const int64_t state = args.pkg_inicfg_regened_intv;
    // A new-format package fits only the forward-regenerated state. The rule is asked here with
    // logging on and below with it off, so its reasons are logged once.
    if (PkgChkRuleOldOrNew(args, 1) == 1 && state != SharedDefs::PkgFwdRegenedStateIntV) {
        ModLog().log("PkgPrSelGenExtNeeded True, new format pkg not mach cfgfile regen state");
        return 1;
    }
    // An old-format package fits only the initial-unchanged or the backward-regenerated state; any
    // other state needs a fresh extraction.
    if (PkgChkRuleOldOrNew(args, 0) == 0 && state != SharedDefs::PkgInitialNoChgStateIntV &&
        state != SharedDefs::PkgBwdRegenedStateIntV) {
        ModLog().log("PkgPrSelGenExtNeeded True, toolver old format, cur regen state need roll back");
        return 1;
    }
    // A changed product selection forces extraction only for a new-format package. When nothing
    // above holds, the target binaries decide.
    if (PkgChkRuleOldOrNew(args, 0) == 1 && PkgChkRgMdSelProdChged(args) != 0) return 1;
    return PkgChkTgtBinsMVR(args) != 0 ? 1 : 0;
}

// Same tests as PkgPrSelGenExtNeeded, but over the pre-extract load, with the format asked once
// and kept in fmt. No target check is made here.
int CBundleWarden::PkgPreExtNeeded(const SharedDefs::ParaArgs& args) {
    if (const int ret = PkgPreExtractLoad(args); ret != 0) {
        ModLog().logError("PkgPreExtNeeded failed");
        return ret;
    }
    if (SyncRecSaysExtract(args, "PkgPreExtNeeded")) return 1;
    const int64_t state = args.pkg_inicfg_regened_intv;
    const int fmt = PkgChkRuleOldOrNew(args, 0);
    if (fmt == 1 && state != SharedDefs::PkgFwdRegenedStateIntV) {
        ModLog().log("PkgPreExtNeeded True, new format pkg not mach cfgfile regen state");
        return 1;
    }
    if (fmt == 0 && state != SharedDefs::PkgInitialNoChgStateIntV && state != SharedDefs::PkgBwdRegenedStateIntV) {
        ModLog().log("PkgPreExtNeeded True, toolver old format, configed,cur regen state , need roll back!");
        return 1;
    }
    if (fmt == 1) return PkgChkRgMdSelProdChged(args) != 0 ? 1 : 0;
    return 0;
}

int CBundleWarden::PkgDrMdPostExtNeeded(const SharedDefs::ParaArgs& args) {
    if (SyncRecSaysExtract(args, "PkgDrMdPostExtNeeded")) return 1;
    return PkgImgTgtDrMdChk(args) != 0 ? 1 : 0;
}

// The step controller is not read. The target-checked flag is set to 1 or 0 only when the target
// check runs; an answer of 1 from the sync record leaves it as it was.
int CBundleWarden::PkgRgMdPostExtNeeded(const SharedDefs::ParaArgs& args,
                                        const std::shared_ptr<RebuildShared::PkgRgMdSynCtl>&) {
    if (SyncRecSaysExtract(args, "PkgRgMdPostExtNeeded")) return 1;
    if (PkgImgTgtRgMdChk(args) != 0) {
        SetRgMdExtTgtChked(0);
        ModLog().log("PkgImgTgtRgMdChk False");
        return 1;
    }
    SetRgMdExtTgtChked(1);
    return 0;
}

} // namespace BundleWarden
