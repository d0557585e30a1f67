#include "front/PackageRun.h"

#include <memory>

#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "setup/Utilities.h"

namespace BurnCore {

using SharedDefs::StrFormat;

namespace {

bool PackageConfigured(const SharedDefs::ParaArgs& args, const char* name) {
    if (args.pkgflag == 1) return true;
    Log().logError(StrFormat("%s failed, pkgflag not configured, ret = 0x%x", name,
                             static_cast<unsigned>(SharedDefs::ParameterError)));
    return false;
}

} // namespace

BundleWarden::CBundleWarden& PackageController() {
    static BundleWarden::CBundleWarden controller;
    return controller;
}

int PackagePkg2Img(SharedDefs::ParaArgs& args) {
    if (!PackageConfigured(args, "Pkg2Img")) return SharedDefs::ParameterError;
    return PackageController().Pkg2Img(args);
}

int PackageChkPkgImg(SharedDefs::ParaArgs& args) {
    if (!PackageConfigured(args, "ChkPkgImg")) return SharedDefs::ParameterError;
    return PackageController().PkgChkExtOnly(args);
}

int PackageRunFromCli(SharedDefs::ParaArgs& args) {
    auto ctl = std::make_shared<RebuildShared::PkgRgMdSynCtl>();
    args.tRgMdSynCtl = ctl;
    ctl->SetCurStepVal(ctl->step_product_sel_gen);
    ctl->SetPrSelGenSuc();
    ctl->SetCurStepVal(ctl->step_product_sel_load);
    ctl->SetPrSelLoadSuc();
    ctl->SetCurStepVal(ctl->step_prextract);
    if (const int ret = PackagePkg2Img(args); ret != 0) return ret;
    // Regeneration and roll back go on through configuration regeneration
    // and reloads, which are the host's steps: here they would end after the
    // extraction with nothing drawn.
    if (ctl->GetCargSyncMode() != SharedDefs::SynIniCfgBinsDrawFromPkg || ctl->GetDrMdRollCondHit() == 1) {
        Log().logError("pkg2img failed, the package needs a regeneration or roll-back run, which the host carries out");
        return SharedDefs::ParameterError;
    }
    ctl->SetCurPostExtStep();
    return PackagePkg2Img(args);
}

} // namespace BurnCore
