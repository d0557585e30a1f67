// The package's data images ("MVRGD", the product manager file among them)
// into the regeneration folder of the product it carries, all staged and
// checked before any is put in place, and their check.
#include "BundleWarden/CBundleWarden.h"
#include "CopyRun.h"
#include "ModLog.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "ChkTally.h"
#include "TargetParts.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// Wraps the staging loop below in CopyRun::Whole, handing it the op name and the text given for
// success.
int CBundleWarden::PkgSyncMVGDCmnMd(const SharedDefs::ParaArgs& args) {
    return CopyRun::Whole(
        *this, args, "PkgSyncMVGDCmnMd", [&](CopyRun& run) { return PkgSyncMVRGDLpCmn(args, run); },
        "PkgSyncMVGDCmnMd PkgSyncMVGDCmnMd success");
}

// Stages the MVRGD images through a run that CopyRun::Alone sets up, instead of a run passed in.
int CBundleWarden::PkgSyncMVRGDLpCmn(const SharedDefs::ParaArgs& args) {
    return CopyRun::Alone(*this, args, [&](CopyRun& run) { return PkgSyncMVRGDLpCmn(args, run); });
}

// StagedListCount gets the valid count and the list's size before any index is used. The
// regeneration folder is then made, and each image is staged under its own file name there, keyed
// by its image-info file name. The first failure returns at once and leaves later images unstaged.
int CBundleWarden::PkgSyncMVRGDLpCmn(const SharedDefs::ParaArgs& args, CopyRun& run) {
    const int64_t n = pkginfo.get_valid_mvrgd_imgs_num();
    if (const int ret = StagedListCount(*this, "PkgSyncMVRGDLpCmn", "MVRGD", "mvrgd_imgs_valid_num", n,
                                        pkginfo.mvrgd_img_list.size());
        ret != 0)
        return ret;
    std::string regen_dir;
    if (const int ret = RegenDirMade(args, "PkgSyncMVRGDLpCmn", regen_dir); ret != 0) return ret;
    for (int64_t i = 0; i < n; ++i) {
        const CPkgImageItem& item = pkginfo.mvrgd_img_list[static_cast<std::size_t>(i)];
        if (!StagedItemValid(item, "PkgSyncMVRGDLpCmn", i)) return SharedDefs::FileCheckErr;
        const std::string target = GetTgtImgAbsFile(regen_dir, item.GetFileName());
        const std::string key = "image-info file " + item.GetFileName();
        if (const int ret = run.Stage(PkgGetExtImgPath(args, item), target, key, &item); ret != 0) return ret;
        // Each staged image adds an "[i]stem " tag to the sync result text.
        AppendChkRstSyncBins(IndexedStemTag(i, target));
    }
    return 0;
}

int CBundleWarden::PkgChkTgtBinsMVR(const SharedDefs::ParaArgs& args) {
    // Refuses before any target is looked at when the primary MVR record is not loaded; the result
    // text is logged only on success.
    if (pkginfo.GetPrimMvrLoaded() != 1) {
        ModLog().logError(StrFormat("PkgChkTgtBinsMVR GetPrimMvrLoaded not loaded, ret=0x%x", SharedDefs::FileCheckErr));
        return SharedDefs::FileCheckErr;
    }
    if (const int ret = PkgChkTgtMVRAllBins(args); ret != 0) return ret;
    LogChkRstTgtBins();
    return 0;
}

int CBundleWarden::PkgChkTgtMVRAllBins(const SharedDefs::ParaArgs& args) {
    ChkTally tally(*this, "PkgChkTgtMVRAllBins", "MVRGD");
    const std::string regen_dir = PkgGetSelRgFullTgtDir(args, pkginfo.pkgcarg.GetProdName());
    const int64_t n = pkginfo.get_valid_mvrgd_imgs_num();
    if (n > SharedDefs::gMaxMVRGDNum) {
        ModLog().logError(StrFormat("PkgChkTgtMVRAllBins cur_mvrgd_imgs_num %lld over range", static_cast<long long>(n)));
        return SharedDefs::FileCheckErr;
    }
    // This bound keeps the index below within mvrgd_img_list; the first bound only caps n at
    // gMaxMVRGDNum.
    if (n > static_cast<int64_t>(pkginfo.mvrgd_img_list.size())) {
        ModLog().logError(
            StrFormat("PkgChkTgtMVRAllBins cur_mvrgd_imgs_num %lld over range list", static_cast<long long>(n)));
        return SharedDefs::FileCheckErr;
    }
    for (int64_t i = 0; i < n; ++i) {
        const CPkgImageItem& item = pkginfo.mvrgd_img_list[static_cast<std::size_t>(i)];
        // The loop stops at the first image the tally rejects, as not loaded or failing its check,
        // and the outcome is left to tally.Verdict.
        if (!tally.Loaded(item, i) || !tally.Verified(args, item, i, GetTgtImgAbsFile(regen_dir, item.GetFileName())))
            break;
    }
    if (const int ret = tally.Verdict(n, n, "MVRGD file"); ret != 0) return ret;
    ModLog().logDebug(tally.SummaryText("MVRGD file") + " ");
    return 0;
}

} // namespace BundleWarden
