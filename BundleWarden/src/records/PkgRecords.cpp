/*
 * Reset routines for the check result, an image item and the carried arguments, and an image
 * item's full path.
 */
#include "BundleWarden/PkgRecords.h"

#include "BundleWarden/CPkgInfo.h"
#include "PathForms.h"

namespace BundleWarden {

void CPkgCheckResult::reset() {
    chkrst_need = 0;
    chk_info_path.clear();
    chk_image_dir.clear();
    chk_last_sync_timestr.clear();
    reset_chk_sync_bins_str();
    reset_chk_loc_tgt_str();
}

void CPkgImageItem::reset() {
    addr.reset();
    filename.clear();
    hashv.reset();
    bindtype.clear();
    filemsize = kNoSizeLimit;
    ext_img_flag = 0;
    valid = 0;
}

// The folder of the last recorded extraction, not the configured one.
std::string CPkgImageItem::GetFullPath() const { return PathNorm(PathJoin(pkginfo->GetExtSyncRecImgDir(), filename)); }

void CPkgCarriedArg::reset() {
    pkg_sync_mode = -1;
    product_name.clear();
    // Both flags return to 0, so the loading stage has to run again before either reads as set.
    loaded = 0;
    cfg_stat = 0;
}

} // namespace BundleWarden
