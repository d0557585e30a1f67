// What configuration regeneration gets for its product-selection phase: the
// run's sync mode, the selected product and the path of the package's
// product manager file; and the step controller's phase operations.
#include "BundleWarden/CBundleWarden.h"
#include "FlowParts.h"
#include "ModLog.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// Clears the item record, checks load state, sets the run's sync mode, then appends the product
// items. Only after all of these succeed does it move the controller into the product-selection
// generation phase. Any refusal leaves the phase as it was.
int CBundleWarden::PkgPrSelGenData(const SharedDefs::ParaArgs& args) {
    ModLog().log("PkgPrSelGenData Entry");
    RebuildShared::PkgRgMdSynCtl& ctl = CtlOf(args);
    ctl.pkg_rgcfginfo.reset();
    // The three conditions are joined by &&, so this refuses only when all three loads are
    // missing; any one loaded passes.
    if (pkginfo.GetPToolVerLoaded() != 1 && pkginfo.GetCargLoaded() != 1 && pkginfo.GetExtSyncRecLoaded() != 1) {
        ModLog().logDebug("PkgPrSelGenData load stat err");
        return SharedDefs::ParameterError;
    }
    // Without carried configuration the mode is drawing. With it, the package must ask for
    // regeneration; any other carried mode, for example the draw mode itself, is ParameterError.
    if (pkginfo.GetCargCfgStat() == 0) {
        ctl.SetCargSyncMode(SharedDefs::SynIniCfgBinsDrawFromPkg);
    } else if (pkginfo.GetCargSyncMode() == SharedDefs::SynPkgBinsRegenIniCfgFile) {
        ctl.SetCargSyncMode(SharedDefs::SynPkgBinsRegenIniCfgFile);
        ModLog().log("PkgPrSelGenData SyncRegenMode");
    } else {
        ModLog().log(
            StrFormat("PkgPrSelGenData SyncMode invalid %lld", static_cast<long long>(pkginfo.GetCargSyncMode())));
        return SharedDefs::ParameterError;
    }
    if (const int ret = PkgPrSelGenProdCfg(args); ret != 0) return ret;
    PkgSetPrGenCfgPhase(args);
    return 0;
}

int CBundleWarden::PkgPrSelGenProdCfg(const SharedDefs::ParaArgs& args) {
    // Without product-selection support, nothing is appended and 0 is returned, so the caller
    // still sets the phase.
    if (PkgChkSelProdSup(args) != 1) return 0;
    RebuildShared::PkgRgCfgInfo& items = CtlOf(args).pkg_rgcfginfo;
    const std::string& carried = pkginfo.pkgcarg.GetProdName();
    // PkgChkRuleOldOrNew returning 0 selects the old package's defined product from the
    // association parameters. Any other value selects the carried product name.
    const std::string product =
        PkgChkRuleOldOrNew(args, 1) == 0 ? args.tTransPara->GetAssoPara().GetOldPkgDefinedProd() : carried;
    items.AppendItem("package_info", {"selected_product", product});
    if (PkgPrSelGenMVRNeed(args) == 1) {
        ModLog().log("PkgPrSelGenProdCfg PkgPrSelGenMVRNeed");
        // The regeneration folder is always that of the carried product, even when the old rule
        // chose a different selected_product.
        const std::string regen_dir = PkgGetSelRgFullTgtDir(args, carried);
        const CPkgImageItem* prm = PkgPrSelGenMVRDPRM(args);
        // The first valid image bound as MVRGDPRM is used. When none exists, the result is
        // FileCheckErr and the selected_product item already appended stays in the record.
        if (!prm) {
            ModLog().logError("PkgPrSelGenProdCfg fail, mvrgd_img_prm none");
            return SharedDefs::FileCheckErr;
        }
        items.AppendItem("package_info", {"mvr_prmgrcfg", GetTgtImgAbsFile(regen_dir, prm->GetFileName())});
    } else {
        ModLog().log("PkgPrSelGenProdCfg PkgPrSelGenMVR skip");
    }
    ModLog().log("PkgPrSelGenProdCfg suc");
    return 0;
}

// Returns 1 when at least one valid MVRGD image is counted, else 0.
int CBundleWarden::PkgPrSelGenMVRNeed(const SharedDefs::ParaArgs&) const {
    return pkginfo.get_valid_mvrgd_imgs_num() > 0 ? 1 : 0;
}

const CPkgImageItem* CBundleWarden::PkgPrSelGenMVRDPRM(const SharedDefs::ParaArgs&) const {
    for (const CPkgImageItem& item : pkginfo.mvrgd_img_list)
        if (item.valid == 1 && item.GetBindType() == "MVRGDPRM") return &item;
    return nullptr;
}

int CBundleWarden::PkgSetPrGenCfgPhase(const SharedDefs::ParaArgs& args) {
    CtlOf(args).SetPrSelGenCfgPhase();
    return 0;
}

int CBundleWarden::PkgSetPostGenCfgPhase(const SharedDefs::ParaArgs& args) {
    CtlOf(args).SetPostGenCfgPhase();
    return 0;
}

int CBundleWarden::PkgSetPrGenCfgMasked(const SharedDefs::ParaArgs& args) {
    CtlOf(args).SetPrSelGenCfgMasked();
    return 0;
}

int CBundleWarden::PkgClrPrGenCfgMask(const SharedDefs::ParaArgs& args) {
    CtlOf(args).ClrPrSelGenCfgMask();
    return 0;
}

// Both readiness checks return the controller's answer unchanged; callers treat 0 as not ready.
int CBundleWarden::PkgChkRdyForPrSelGen(const SharedDefs::ParaArgs& args) { return CtlOf(args).ChkRdyForPrSelGenCfg(); }

int CBundleWarden::PkgChkRdyForPostGen(const SharedDefs::ParaArgs& args) { return CtlOf(args).ChkRdyForPostGenCfg(); }

} // namespace BundleWarden
