// Regeneration mode: the package's images onto the targets that the
// regenerated configuration names, each first proven to be the image's own
// place in the product's regeneration folder, all staged and checked before
// any is put in place.
#include <filesystem>
#include <system_error>

#include "BundleWarden/CBundleWarden.h"
#include "CopyRun.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/SameFile.h"
#include "SharedDefs/TransPara.h"
#include "TargetParts.h"

namespace fs = std::filesystem;
using SharedDefs::StrFormat;

namespace BundleWarden {

// Within one CopyRun::Whole, the regeneration folder is made first. Each main image the package
// holds is then staged onto its configured file, once that file proves to be the image's place in
// the folder. The flex images are staged into the same run after that. Main images the package
// lacks are passed over without error.
int CBundleWarden::PkgSyncBurnBinsRgMd(const SharedDefs::ParaArgs& args) {
    return CopyRun::Whole(*this, args, "PkgSyncBurnBinsRgMd ", [&](CopyRun& run) {
        std::string regen_dir;
        if (const int ret = RegenDirMade(args, "PkgSyncBurnBinsRgMd", regen_dir); ret != 0) return ret;
        // Rows for BL, BL2, AP and CP: key names the setting that gives the target, and tag goes
        // into the sync result text.
        const struct {
            const CPkgImageItem& item;
            const std::string& target;
            const char* cfg_name;
            const char* key;
            const char* tag;
        } mains[] = {{pkginfo.bl_image, args.bl_biname, "bl_biname", "bootloader[blpath]", "BL "},
                     {pkginfo.bl2_image, args.bl2_biname, "bl2_biname", "bootld2[blpath]", "BL2 "},
                     {pkginfo.ap_image, args.sys_biname, "sys_biname", "system[syspath]", "AP "},
                     {pkginfo.cp_image, args.cp_sys_biname, "cp_sys_biname", "cp_system[cp_syspath]", "CP "}};
        for (const auto& m : mains) {
            if (m.item.valid != 1) continue;
            // The configured file must be the image's own place in the folder
            // before anything is written there.
            const std::string tgt_img_name = GetTgtImgAbsFile(regen_dir, m.item.GetFileName());
            if (!SharedDefs::SameFile(tgt_img_name, m.target)) {
                ModLog().log(StrFormat("PkgSyncBurnBinsRgMd tgt_img_name %s", tgt_img_name.c_str()));
                ModLog().log(StrFormat("PkgSyncBurnBinsRgMd  %s %s", m.cfg_name, m.target.c_str()));
                ModLog().logError("PkgSyncBurnBinsRgMd path not equal");
                return SharedDefs::FileCheckErr;
            }
            // The source is the extracted image from PkgGetExtImgPath; the first staging failure
            // ends the run with its code.
            if (const int ret = run.Stage(PkgGetExtImgPath(args, m.item), m.target, m.key, &m.item); ret != 0)
                return ret;
            AppendChkRstSyncBins(m.tag);
        }
        return PkgSyncBurnPkgFlxsRgMd(args, run);
    });
}

// Stages only the flex images, through a run that CopyRun::Alone provides.
int CBundleWarden::PkgSyncBurnPkgFlxsRgMd(const SharedDefs::ParaArgs& args) {
    return CopyRun::Alone(*this, args, [&](CopyRun& run) { return PkgSyncBurnPkgFlxsRgMd(args, run); });
}

// Checks the count as the MVRGD staging does and makes the same folder. Each valid flex image is
// then matched to the configuration entry of its index and staged onto that entry's file.
int CBundleWarden::PkgSyncBurnPkgFlxsRgMd(const SharedDefs::ParaArgs& args, CopyRun& run) {
    const int64_t valid_num = pkginfo.get_valid_pkgflx_imgs_num();
    if (const int ret = StagedListCount(*this, "PkgSyncBurnPkgFlxsRgMd", "PkgFlxs", "pkgflx_imgs_valid_num", valid_num,
                                        pkginfo.pkgflx_img_list.size());
        ret != 0)
        return ret;
    std::string regen_dir;
    if (const int ret = RegenDirMade(args, "PkgSyncBurnPkgFlxsRgMd", regen_dir); ret != 0) return ret;
    for (int64_t idx = 0; idx < valid_num; ++idx) {
        const CPkgImageItem& item = pkginfo.pkgflx_img_list[static_cast<std::size_t>(idx)];
        const auto i = static_cast<long long>(idx);
        if (!StagedItemValid(item, "PkgSyncBurnPkgFlxsRgMd", idx)) return SharedDefs::FileCheckErr;
        const std::string src = PkgGetExtImgPath(args, item);
        // Refused before CfgPkgFlx, whose at() would throw otherwise. For example, three valid
        // images and two configured entries fail at idx 2.
        if (idx >= CfgPkgFlxLen(args)) {
            ModLog().logError(StrFormat("PkgSyncBurnPkgFlxsRgMd idx %lld overrange, pkgflx_list len %lld", i,
                                        static_cast<long long>(CfgPkgFlxLen(args))));
            return SharedDefs::FileCheckErr;
        }
        const SetupArgs::TPkgFlximg& entry = CfgPkgFlx(args, idx);
        const std::string& target = CfgPkgFlxPath(entry);
        const std::string place = GetTgtImgAbsFile(regen_dir, item.GetFileName());
        // The configured file must be the image's own place in the folder before anything is
        // staged onto it.
        if (!SharedDefs::SameFile(place, target)) {
            ModLog().log(StrFormat("PkgSyncBurnPkgFlxsRgMd pkgload_tgt_img_name %s", place.c_str()));
            ModLog().log(StrFormat("PkgSyncBurnPkgFlxsRgMd  tgt_pkgflx_cfg_name %s", target.c_str()));
            ModLog().logError("PkgSyncBurnPkgFlxsRgMd path not equal");
            return SharedDefs::FileCheckErr;
        }
        if (const int ret = run.Stage(src, target, PkgFlxKey(entry), &item); ret != 0) return ret;
        AppendChkRstSyncBins(IndexedStemTag(idx, target));
    }
    return 0;
}

// Fills regen_dir even when it fails. Returns PkgRegenPathNotCfgErr when no regeneration folder is
// selected. Accepts a path that already exists, of any kind, and otherwise creates it along with
// any missing parents.
int CBundleWarden::RegenDirMade(const SharedDefs::ParaArgs& args, const char* op, std::string& regen_dir) {
    regen_dir = PkgGetSelRgFullTgtDir(args, pkginfo.pkgcarg.GetProdName());
    if (args.tTransPara->GetAssoPara().GetSelRegenTgtDir().empty()) {
        ModLog().logError(StrFormat("%s regen_full_tgtdir empty illegal", op));
        return SharedDefs::PkgRegenPathNotCfgErr;
    }
    std::error_code ec;
    if (fs::exists(regen_dir, ec)) return 0;
    // The comma operator makes ec the condition, since with an error_code argument
    // create_directories reports failure only through ec.
    if (fs::create_directories(regen_dir, ec), ec) {
        ModLog().logError(StrFormat("%s mkdir %s except", op, regen_dir.c_str()));
        return SharedDefs::FileCheckErr;
    }
    ModLog().log(StrFormat("%s mkdir %s suc", op, regen_dir.c_str()));
    return 0;
}

} // namespace BundleWarden
