#pragma once
// One extracted package: the bootloader, second bootloader, AP and CP
// images, 20 package flex slots and 50 package data ("MVRGD") slots, the
// tool version, the carried arguments and the extraction sync record, with
// two load flags. Every item is made once and afterwards reset in place; a
// list's count is the index of its next free slot.
#include <cstdint>
#include <string>
#include <vector>

#include "BundleWarden/CPkgExtSyncRec.h"
#include "BundleWarden/PkgRecords.h"
#include "Journal/LogNames.h"

namespace BundleWarden {

class CPkgInfo {
public:
    CPkgInfo();
    // Items hold a pointer to their owner: the record stays where it was made.
    CPkgInfo(const CPkgInfo&) = delete;
    CPkgInfo& operator=(const CPkgInfo&) = delete;

    void pkgflx_imgs_reset();
    int64_t get_valid_pkgflx_imgs_num() const { return pkgflx_img_valid_num; }
    void set_valid_pkgflx_imgs_num(int64_t valid_num) { pkgflx_img_valid_num = valid_num; }
    void mvrgd_imgs_reset();
    int64_t get_valid_mvrgd_imgs_num() const { return mvrgd_imgs_valid_num; }
    void set_valid_mvrgd_imgs_num(int64_t valid_num) { mvrgd_imgs_valid_num = valid_num; }

    // Empties every image item and both load flags; keeps the tool version,
    // carried arguments and sync record.
    void prim_load_reset();
    // Empties everything.
    void reset();

    int64_t GetPrimLoaded() const { return prim_load_flag; }
    // A complete load includes the data images.
    void SetPrimLoaded() {
        prim_load_flag = 1;
        prim_mvr_load_flag = 1;
    }
    int64_t GetPrimMvrLoaded() const { return prim_mvr_load_flag; }
    void SetPrimMvrLoaded() { prim_mvr_load_flag = 1; }

    int64_t GetPToolVerLoaded() const { return pkgtoolver.GetLoaded(); }
    void SetPToolVerLoaded() { pkgtoolver.SetLoaded(); }
    int64_t GetPToolVerCfgStat() const { return pkgtoolver.GetCfgStat(); }
    // 1 for the new package format (tool version 111 or more), else 0; an
    // absent version counts as old.
    int ChkPToolVerOldOrNewFmt() const { return pkgtoolver.GetVerNum() < 111 ? 0 : 1; }
    int64_t GetPToolVerNumber() const { return pkgtoolver.GetVerNum(); }
    void SetPToolVerNumber(int64_t vernum) { pkgtoolver.SetVerNum(vernum); }
    void SetPToolVerCfgStat(int64_t val) { pkgtoolver.SetCfgStat(val); }
    int64_t GetCargLoaded() const { return pkgcarg.GetLoaded(); }
    void SetCargLoaded() { pkgcarg.SetLoaded(); }
    int64_t GetCargCfgStat() const { return pkgcarg.GetCfgStat(); }
    void SetCargCfgStat(int64_t val) { pkgcarg.SetCfgStat(val); }
    int64_t GetCargSyncMode() const { return pkgcarg.pkg_sync_mode; }
    void SetCargSyncMode(int64_t val) { pkgcarg.pkg_sync_mode = val; }
    int64_t GetExtSyncRecLoaded() const { return extract_sync_rec.GetLoaded(); }
    void SetExtSyncRecLoaded() { extract_sync_rec.SetLoaded(); }
    int64_t GetExtSyncRecCfgStat() const { return extract_sync_rec.GetCfgStat(); }
    void SetExtSyncRecCfgStat(int64_t val) { extract_sync_rec.SetCfgStat(val); }
    // The extraction folder of the last recorded extraction ("" until loaded).
    const std::string& GetExtSyncRecImgDir() const { return extract_sync_rec.pkg_extdir; }

    std::string ModName = Journal::LogNames::BundleWarden;
    std::string digest_type = "hash256";
    CPkgImageItem bl_image{this};
    CPkgImageItem bl2_image{this};
    CPkgImageItem ap_image{this};
    CPkgImageItem cp_image{this};
    std::vector<CPkgImageItem> pkgflx_img_list; // gMaxPkgFlxNum slots
    int64_t pkgflx_img_valid_num = 0;
    std::vector<CPkgImageItem> mvrgd_img_list;  // gMaxMVRGDNum slots
    int64_t mvrgd_imgs_valid_num = 0;
    CPkgToolVersion pkgtoolver;
    CPkgCarriedArg pkgcarg{this};
    CPkgExtSyncRec extract_sync_rec{this};
    int64_t prim_load_flag = 0;     // every image entry loaded
    int64_t prim_mvr_load_flag = 0; // the "MVRGD" entries loaded

private:
    // Make the slots, once: afterwards they are only reset in place.
    void pkgflx_imgs_init();
    void mvrgd_imgs_init();
};

} // namespace BundleWarden
