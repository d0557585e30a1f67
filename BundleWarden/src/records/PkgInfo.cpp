/*
 * Builds and clears the package record. The constructor fills fixed-size slot lists for both image
 * kinds. Reset levels nest: reset calls prim_load_reset, which clears the four single images, both
 * lists and both primary load flags, and then clears the tool version, carried arguments and
 * extraction record.
 */
#include "BundleWarden/CPkgInfo.h"

#include "ModLog.h"
#include "SharedDefs/Constants.h"

namespace BundleWarden {

namespace {
void MakeSlots(std::vector<CPkgImageItem>& list, int count, const CPkgInfo* owner) {
    list.clear();
    list.reserve(count);
    // Each slot is built with a pointer to its owning record.
    for (int i = 0; i < count; ++i) list.emplace_back(owner);
}
void ResetSlots(std::vector<CPkgImageItem>& list) {
    for (CPkgImageItem& item : list) item.reset();
}
} // namespace

CPkgInfo::CPkgInfo() {
    pkgflx_imgs_init();
    mvrgd_imgs_init();
}

void CPkgInfo::pkgflx_imgs_init() {
    MakeSlots(pkgflx_img_list, SharedDefs::gMaxPkgFlxNum, this);
    pkgflx_img_valid_num = 0;
}

void CPkgInfo::mvrgd_imgs_init() {
    MakeSlots(mvrgd_img_list, SharedDefs::gMaxMVRGDNum, this);
    mvrgd_imgs_valid_num = 0;
}

// Unlike init, reset keeps each slot and its owner pointer and only clears its contents.
void CPkgInfo::pkgflx_imgs_reset() {
    ResetSlots(pkgflx_img_list);
    pkgflx_img_valid_num = 0;
}

void CPkgInfo::mvrgd_imgs_reset() {
    ResetSlots(mvrgd_img_list);
    mvrgd_imgs_valid_num = 0;
}

void CPkgInfo::prim_load_reset() {
    bl_image.reset();
    bl2_image.reset();
    ap_image.reset();
    cp_image.reset();
    pkgflx_imgs_reset();
    mvrgd_imgs_reset();
    prim_load_flag = 0;
    prim_mvr_load_flag = 0;
}

void CPkgInfo::reset() {
    prim_load_reset();
    pkgtoolver.reset();
    pkgcarg.reset();
    extract_sync_rec.reset();
    ModLog().logDebug("pkginfo reset~~~~~~~~~~~");
}

} // namespace BundleWarden
