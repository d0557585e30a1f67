// Draw mode (old-format packages): the package's images onto the image files
// that the configuration names, all of them staged and checked before any
// is put in place.
#include "BundleWarden/CBundleWarden.h"
#include "CopyRun.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "TargetParts.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

int CBundleWarden::PkgSyncBurnBinsDrMd(const SharedDefs::ParaArgs& args) {
    PkgTgtSyncRecFileReset();
    ResetChkRstSyncBins();
    AppendChkRstSyncBins("PkgSyncBurnBinsDrMd ");
    if (const int ret = PkgSyncBinsDrMdCoherentChk(args); ret != 0) {
        ModLog().logError("PkgSyncBurnBinsDrMd PkgSyncBinsDrMdCoherentChk failed");
        return ret;
    }
    const struct {
        const CPkgImageItem& item;
        const std::string& target;
        const char* tag;
    } mains[] = {{pkginfo.bl_image, args.bl_biname, "BL "},
                 {pkginfo.ap_image, args.sys_biname, "AP "},
                 {pkginfo.cp_image, args.cp_sys_biname, "CP "}};
    CopyRun run(*this, args);
    for (const auto& m : mains) {
        if (m.item.valid != 1) continue;
        // The copy's check follows the target check, which may lift the
        // bootloader's size limit.
        CPkgImageItem checked = m.item;
        if (&m.item == &pkginfo.bl_image && PkgNeedCmpBnSizeDrMd(args) == 0) checked.filemsize = kNoSizeLimit;
        if (const int ret = run.Stage(PkgGetExtImgPath(args, m.item), m.target, &checked); ret != 0) return ret;
        AppendChkRstSyncBins(m.tag);
    }
    if (args.pkg_drmd_pkgflx_support == 1)
        if (const int ret = PkgSyncBurnPkgFlxsDrMd(args, run); ret != 0) return ret;
    if (const int ret = run.Commit(); ret != 0) return ret;
    AppendChkRstSyncBins("success");
    LogChkRstSyncBins();
    return 0;
}

int CBundleWarden::PkgSyncBinsDrMdCoherentChk(const SharedDefs::ParaArgs&) {
    if (pkginfo.bl2_image.valid == 1) {
        ModLog().logError("PkgSyncBinsDrMdCoherentChk bl2_image valid, err");
        return SharedDefs::ParameterError;
    }
    return 0;
}

int CBundleWarden::PkgSyncBurnPkgFlxsDrMd(const SharedDefs::ParaArgs& args) {
    CopyRun run(*this, args);
    if (const int ret = PkgSyncBurnPkgFlxsDrMd(args, run); ret != 0) return ret;
    return run.Commit();
}

int CBundleWarden::PkgSyncBurnPkgFlxsDrMd(const SharedDefs::ParaArgs& args, CopyRun& run) {
    const int64_t valid_num = pkginfo.get_valid_pkgflx_imgs_num();
    AppendChkRstSyncBins(StrFormat("PkgFlxs Total[%lld]-> ", static_cast<long long>(valid_num)));
    if (valid_num > static_cast<int64_t>(pkginfo.pkgflx_img_list.size())) {
        ModLog().logError(StrFormat("PkgSyncBurnPkgFlxsDrMd pkgflx_imgs_valid_num %lld over range",
                                    static_cast<long long>(valid_num)));
        return SharedDefs::FileCheckErr;
    }
    const int64_t cfg_len = CfgPkgFlxLen(args);
    if (cfg_len > valid_num) {
        ModLog().logError(StrFormat("PkgSyncBurnPkgFlxsDrMd cfg section pkgflx num %lld more than extracted pkgflx "
                                    "img num %lld",
                                    static_cast<long long>(cfg_len), static_cast<long long>(valid_num)));
        return SharedDefs::FileCheckErr;
    }
    for (int64_t idx = 0; idx < cfg_len; ++idx) {
        const CPkgImageItem& item = pkginfo.pkgflx_img_list[static_cast<std::size_t>(idx)];
        if (item.valid != 1) {
            ModLog().logDebug(StrFormat("PkgSyncBurnPkgFlxsDrMd %lld valid stat not match", static_cast<long long>(idx)));
            return SharedDefs::FileCheckErr;
        }
        const SetupArgs::TPkgFlximg& entry = CfgPkgFlx(args, idx);
        // Pairing is by position: an entry meant for another kind of image
        // must not be overwritten with this one.
        if (entry.bindtype != item.GetBindType()) {
            ModLog().logError(StrFormat("PkgSyncBurnPkgFlxsDrMd pkgflx%lld bindtype %s, cfg bindtype %s not match",
                                        static_cast<long long>(idx), item.GetBindType().c_str(),
                                        entry.bindtype.c_str()));
            return SharedDefs::FileCheckErr;
        }
        const std::string& target = CfgPkgFlxPath(entry);
        if (const int ret = run.Stage(PkgGetExtImgPath(args, item), target, &item); ret != 0) return ret;
        AppendChkRstSyncBins(IndexedStemTag(idx, target));
    }
    return 0;
}

} // namespace BundleWarden
