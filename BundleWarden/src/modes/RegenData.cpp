// The item sets handed to configuration regeneration after the post-extract
// step: forward (the regenerated state, the selected product and every
// image's items) for regeneration mode, backward (the restored state alone)
// for a draw roll back; and the image keys that regeneration backs up.
#include <algorithm>
#include <vector>

#include "BundleWarden/CBundleWarden.h"
#include "FlowParts.h"
#include "records/FileFacts.h"
#include "targetsync/CopyRun.h"
#include "ModLog.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

// Appends the regenerated-state item under "package_info". Through CtlOf it throws
// std::invalid_argument when the record has no controller.
void AppendState(const SharedDefs::ParaArgs& args, std::string_view state) {
    CtlOf(args).pkg_rgcfginfo.AppendItem("package_info", {"pkg_inicfg_regened_state", std::string(state)});
}

// The backup map handed to the item record, unless product selection is on.
int HandBkupCfg(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const char* op) {
    // With product selection supported, no backup map is handed over and 0 is returned, although
    // the skip is logged at error level.
    if (bw.PkgChkSelProdSup(args) == 1) {
        ModLog().logError(StrFormat("%s skip, GetSelProdSupport 1", op));
        return 0;
    }
    if (!args.tRgMdSynCtl) {
        ModLog().logError(StrFormat("%s failed, tRgMdSynCtl para not exist", op));
        return SharedDefs::ParameterError;
    }
    // Any nonzero fill result becomes ParameterError; as shown, PkgBackupDictFill always returns
    // 0.
    auto [ret, dict] = CBundleWarden::PkgBackupDictFill(args);
    if (ret != 0) {
        ModLog().logError(StrFormat("%s failed, PkgBackupDictFill fail", op));
        return SharedDefs::ParameterError;
    }
    // SetBkupRestoreDict's own nonzero code is returned as is, logged at normal level.
    ret = args.tRgMdSynCtl->pkg_rgcfginfo.SetBkupRestoreDict(dict);
    if (ret != 0) {
        ModLog().log(StrFormat("%s SetBkupRestoreDict fail", op));
        return ret;
    }
    ModLog().log(StrFormat("%s suc", op));
    return ret;
}

} // namespace

// Order: clear the items, require post-generation readiness and loaded state, then append the
// forward state, the selected product and the image items. The post-generation phase is set only
// when all succeed; a failure part-way leaves the items appended so far.
int CBundleWarden::PkgRgMdRegenData(const SharedDefs::ParaArgs& args) {
    ModLog().log("PkgRgMdRegenData Entry");
    CtlOf(args).pkg_rgcfginfo.reset();
    if (PkgChkRdyForPostGen(args) == 0) {
        ModLog().logError("PkgRgMdRegenData PkgChkRdyForPostGen 0");
        return SharedDefs::ParameterError;
    }
    if (const int ret = LoadedPrereq("PkgRgMdRegenData"); ret != 0) return ret;
    if (const int ret = PkgRgRegenStateCfg(args); ret != 0) return ret;
    if (const int ret = PkgRgSelProdCfg(args); ret != 0) return ret;
    if (const int ret = PkgRgBinAndCfg(args); ret != 0) return ret;
    PkgSetPostGenCfgPhase(args);
    return 0;
}

int CBundleWarden::PkgRgRegenStateCfg(const SharedDefs::ParaArgs& args) {
    AppendState(args, SharedDefs::PkgFwdRegenedStateStrV);
    ModLog().log("PkgRgRegenStateCfg suc");
    return 0;
}

int CBundleWarden::PkgRgSelProdCfg(const SharedDefs::ParaArgs& args) {
    if (PkgChkSelProdSup(args) != 1) return 0;
    CtlOf(args).pkg_rgcfginfo.AppendItem("package_info", {"selected_product", pkginfo.pkgcarg.product_name});
    ModLog().log("PkgRgSelProdCfg suc");
    return 0;
}

int CBundleWarden::PkgRgBinAndCfg(const SharedDefs::ParaArgs& args) {
    // Every image that this step copies is checked before the first copy, so
    // a bad one leaves all targets as they were. A missing one is left to
    // its own section's lines.
    if (RgCopyFlag() == 1) {
        // Images checked are the four main images plus the valid flexible ones. The valid count is
        // capped at the list length, so a count of 5 over 3 entries checks 3, where
        // PkgRgPkgFlexsBinAndCfg refuses the same count.
        std::vector<const CPkgImageItem*> images{&pkginfo.bl_image, &pkginfo.bl2_image, &pkginfo.ap_image,
                                                 &pkginfo.cp_image};
        const auto flex_num = std::min<int64_t>(pkginfo.get_valid_pkgflx_imgs_num(),
                                                static_cast<int64_t>(pkginfo.pkgflx_img_list.size()));
        for (int64_t idx = 0; idx < flex_num; ++idx)
            images.push_back(&pkginfo.pkgflx_img_list[static_cast<std::size_t>(idx)]);
        for (const CPkgImageItem* img : images) {
            const std::string src = PkgGetExtImgPath(args, *img);
            // Invalid images and ones whose extracted file is absent are skipped here and left to
            // their section's own checks.
            if (img->valid != 1 || !PathExists(src)) continue;
            if (const int ret = CheckImageSource(args, *img, src); ret != 0) {
                ModLog().logError("PkgRgBinAndCfg image check fail");
                return ret;
            }
        }
    }
    // bootld2 is skipped when its image is invalid. The other three sections are always passed on,
    // and PkgRgRESBinAndCfg refuses an invalid image with ParameterError. The first failure stops
    // the loop, so later sections and flexible images get no items.
    for (const char* section : {"bootloader", "bootld2", "system", "cp_system"}) {
        if (std::string_view(section) == "bootld2") {
            if (pkginfo.bl2_image.valid != 1) continue;
            ModLog().log(StrFormat("PkgRgBinAndCfg %s", section));
        }
        if (const int ret = PkgRgRESBinAndCfg(args, section); ret != 0) {
            ModLog().logError(StrFormat("PkgRgBinAndCfg %s fail", section));
            return ret;
        }
    }
    return PkgRgPkgFlexsBinAndCfg(args);
}

// Always returns 0 with a new map built from the forward backup keys; the parameter record is not
// read.
std::pair<int, std::shared_ptr<RebuildShared::BkupRestoreDict>> CBundleWarden::PkgBackupDictFill(
    const SharedDefs::ParaArgs&) {
    return {0, std::make_shared<RebuildShared::BkupRestoreDict>(RebuildShared::FwdBackupKeys())};
}

// Forward and backward hand-overs share HandBkupCfg and differ only in the name on their log
// lines.
int CBundleWarden::PkgRgRegenBkupCfg(const SharedDefs::ParaArgs& args) {
    return HandBkupCfg(*this, args, "PkgRgRegenBkupCfg");
}

// Skipped when product selection overwrites the storage configuration. Otherwise it only requires
// carried configuration and appends no items.
int CBundleWarden::PkgRgStorageCfg(const SharedDefs::ParaArgs& args) {
    if (PkgChkSelPrStorOvwrSup(args) == 1) {
        ModLog().logDebug("PkgRgStorageCfg  skip, storage config overwrited");
        return 0;
    }
    if (pkginfo.GetCargCfgStat() == 0) {
        ModLog().logError("PkgRgStorageCfg error, carg stat 0");
        return SharedDefs::ParameterError;
    }
    ModLog().log("PkgRgStorageCfg suc");
    return 0;
}

// The backward hand-over appends only the backward state item. Unlike the forward one it does not
// check post-generation readiness before setting the phase.
int CBundleWarden::PkgDrRollMdGenData(const SharedDefs::ParaArgs& args) {
    ModLog().log("PkgDrRollMdGenData Entry");
    CtlOf(args).pkg_rgcfginfo.reset();
    if (const int ret = LoadedPrereq("PkgDrRollMdGenData"); ret != 0) return ret;
    if (const int ret = PkgDrRollMdGenStateCfg(args); ret != 0) return ret;
    PkgSetPostGenCfgPhase(args);
    return 0;
}

int CBundleWarden::PkgDrRollMdGenStateCfg(const SharedDefs::ParaArgs& args) {
    AppendState(args, SharedDefs::PkgBwdRegenedStateStrV);
    ModLog().log("PkgDrRollMdGenStateCfg suc");
    return 0;
}

int CBundleWarden::PkgDrRollMdGenBkupCfg(const SharedDefs::ParaArgs& args) {
    return HandBkupCfg(*this, args, "PkgDrRollMdGenBkupCfg");
}

} // namespace BundleWarden
