#include "front/PackageRun.h"

#include <memory>

#include "front/FailureNote.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "setup/Utilities.h"

namespace BurnCore {

using SharedDefs::StrFormat;

namespace {

// What the configuration holds in place of pkgflag = 1, as written.
std::string PkgFlagAsWritten(const SharedDefs::ParaArgs& args) {
    const auto& conf = args.cur_conf_parsed;
    if (!conf || !conf->HasSection("package_info")) return "the configuration has no [package_info]";
    if (!conf->HasOption("package_info", "pkgflag")) return "[package_info] has no pkgflag";
    return StrFormat("[package_info] pkgflag is \"%s\", read as %lld", conf->GetRaw("package_info", "pkgflag").c_str(),
                     static_cast<long long>(args.pkgflag));
}

bool PackageConfigured(const SharedDefs::ParaArgs& args, const char* name) {
    if (args.pkgflag == 1) return true;
    Log().logError(StrFormat("%s failed, pkgflag not configured, ret = 0x%x", name,
                             static_cast<unsigned>(SharedDefs::ParameterError)));
    SharedDefs::NoteConfigRefusal(
        StrFormat("%s needs package mode: %s", name, PkgFlagAsWritten(args).c_str()),
        "set pkgflag = 1 under [package_info] (only 1 turns package mode on), with arg_pkg_path_val naming the "
        "package",
        SharedDefs::ParameterError);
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

namespace {

int PackageSteps(SharedDefs::ParaArgs& args) {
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

} // namespace

int PackageRunFromCli(SharedDefs::ParaArgs& args) {
    // A step that failed once the stop was seen failed by it, whatever it
    // answered: a target check whose read the stop ended says only that the
    // target is not current.
    return StoppedResult(PackageSteps(args));
}

} // namespace BurnCore
