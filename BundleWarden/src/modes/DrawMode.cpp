// Draw mode, the whole post-extract part of an old-format package run in one
// call: extract again when the targets are not current, copy the images onto
// the configured files, verify them and write the sync record.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "BundleWarden/CBundleWarden.h"
#include "Journal/ExceptionHook.h"
#include "ModLog.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "decisions/ExtractorRun.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

int CBundleWarden::PkgPostExtDrawMode(const SharedDefs::ParaArgs& args) {
    if (args.pkgflag != 1) {
        ModLog().logError(
            StrFormat("PkgPostExtDrawMode failed, pkgflag not configured, 0x%08x", SharedDefs::ParameterError));
        return SharedDefs::ParameterError;
    }
    if (!AnyPartLoaded()) {
        ModLog().logDebug("PkgPostExtDrawMode load stat err");
        return SharedDefs::ParameterError;
    }
    if (PkgChkRuleOldOrNew(args, 1) == 1) {
        ModLog().logError("PkgPostExtDrawMode failed, new toolver configed, illegal .");
        return SharedDefs::ParameterError;
    }
    if (args.pkg_inicfg_regened_intv != SharedDefs::PkgInitialNoChgStateIntV &&
        args.pkg_inicfg_regened_intv != SharedDefs::PkgBwdRegenedStateIntV) {
        ModLog().logError("PkgPostExtDrawMode failed, Old format package can't use a configuration file for new "
                          "format package.");
        return SharedDefs::PkgOFmtUsingCfgForPkgNFmtErr;
    }
    if (PkgDrMdPostExtNeeded(args) == 0) {
        ModLog().log("PkgDrMdPostExtNeeded skip, not needed");
        SetChkRstNeed(0);
        return 0;
    }
    ModLog().log("PkgDrMdPostExtNeeded True");
    SetChkRstNeed(1);
    std::error_code ec;
    if (args.pkg_extract_exe.empty() || !std::filesystem::exists(args.pkg_extract_exe, ec)) {
        ModLog().logError(
            StrFormat("PkgPostExtDrawMode failed, pkg extract exe(%s) not exist", args.pkg_extract_exe.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    PkgInfoReset();
    PkgChkRstReset();
    if (const int ret = RunPkgExtractor(args, "PkgPostExtDrawMode", false); ret != 0) return ret;
    ModLog().logDebug("PkgPostExtDrawMode file updated");
    SetExtUpdated(1);
    if (const int ret = PkgPostExtLoad(args); ret != 0) {
        ModLog().logError(StrFormat("PkgPostExtLoad fail 0x%08x", ret));
        ModLog().logError("PkgPostExtDrawMode fail");
        return ret;
    }
    if (PkgChkDrMdSelProdMisMatch(args) == 1) {
        ModLog().log("PkgPostExtDrawMode failed, PkgChkDrMdSelProdMisMatch");
        return SharedDefs::ParameterError;
    }
    if (PkgChkSelProdNotFinded(args) == 1) {
        ModLog().log("PkgPostExtDrawMode failed, PkgChkSelProdNotFinded 1");
        return SharedDefs::PkgProdSelectNotFindError;
    }
    ModLog().logDebug("PkgPostExtDrawMode->PkgLoadPrimInfo done.");
    try {
        if (const int ret = PkgSyncBurnBinsDrMd(args); ret != 0) {
            ModLog().logError(StrFormat("PkgSyncBurnBinsDrMd fail 0x%08x", ret));
            ModLog().logError("PkgPostExtDrawMode fail");
            return ret;
        }
        ModLog().logDebug("PkgExtract->PkgSyncBurnBinsDrMd done");
    } catch (...) {
        ModLog().logError("PkgPostExtDrawModePkg SyncBurnBins except");
        ModLog().logError("PkgPostExtDrawMode fail");
        std::fprintf(stderr, "%s\n", Journal::DescribeException(std::current_exception()).c_str());
        return SharedDefs::FileCheckErr;
    }
    if (const int ret = PkgImgTgtDrMdChk(args); ret != 0) {
        ModLog().logError("PkgPostExtDrawMode PkgImgTgtDrMdChk fail");
        return ret;
    }
    if (const int ret = DumpExtSyncRec(args); ret != 0) {
        ModLog().logError("PkgPostExtDrawMode DumpExtSyncRec fail");
        return ret;
    }
    ModLog().logDebug("PkgPostExtDrawMode->DumpExtSyncRec done.");
    ModLog().log("PkgPostExtDrawMode finish");
    return 0;
}

bool CBundleWarden::AnyPartLoaded() const {
    return pkginfo.GetPrimLoaded() == 1 || pkginfo.GetPToolVerLoaded() == 1 || pkginfo.GetCargLoaded() == 1 ||
           pkginfo.GetExtSyncRecLoaded() == 1;
}

} // namespace BundleWarden
