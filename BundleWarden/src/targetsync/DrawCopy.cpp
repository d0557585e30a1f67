// Draw mode (old-format packages): the package's images onto the image files
// that the configuration names, all of them staged and checked before any
// is put in place.
#include "BundleWarden/CBundleWarden.h"
#include "CopyRun.h"
#include "DrawValues.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "TargetParts.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// All copies go into one run: the coherence and value checks first, then the main images, then the
// flex files. Whole puts them in place only when this lambda returns 0. With all three images
// valid and flex unsupported, the texts read "PkgSyncBurnBinsDrMd BL AP CP success".
int CBundleWarden::PkgSyncBurnBinsDrMd(const SharedDefs::ParaArgs& args) {
    return CopyRun::Whole(*this, args, "PkgSyncBurnBinsDrMd ", [&](CopyRun& run) {
        if (const int ret = PkgSyncBinsDrMdCoherentChk(args); ret != 0) {
            ModLog().logError("PkgSyncBurnBinsDrMd PkgSyncBinsDrMdCoherentChk failed");
            return ret;
        }
        // These are the values the target check tests. Testing them before anything is staged
        // means a package the check would refuse leaves every target untouched.
        if (const int ret = DrMdValuesBeforeCopy(*this, args, "PkgSyncBurnBinsDrMd"); ret != 0) return ret;
        const struct {
            const CPkgImageItem& item;
            const std::string& target;
            const char* key;
            const char* tag;
        } mains[] = {{pkginfo.bl_image, args.bl_biname, "bootloader[blpath]", "BL "},
                     {pkginfo.ap_image, args.sys_biname, "system[syspath]", "AP "},
                     {pkginfo.cp_image, args.cp_sys_biname, "cp_system[cp_syspath]", "CP "}};
        for (const auto& m : mains) {
            // Here only validity decides: an invalid image is passed over without a line, and the
            // skip settings are not looked at.
            if (m.item.valid != 1) continue;
            // The copy's check follows the target check, which may lift the
            // bootloader's size limit.
            CPkgImageItem checked = m.item;
            // The limit is lifted on a local copy, so pkginfo's bootloader keeps its own limit.
            // This matches what SizeLimitLift does during the check.
            if (&m.item == &pkginfo.bl_image && PkgNeedCmpBnSizeDrMd(args) == 0) checked.filemsize = kNoSizeLimit;
            // With an image given, Stage also refuses links in the extraction folder and
            // non-32-bit addresses, and hashes the staged bytes against the image.
            if (const int ret = run.Stage(PkgGetExtImgPath(args, m.item), m.target, m.key, &checked); ret != 0)
                return ret;
            AppendChkRstSyncBins(m.tag);
        }
        // The flex copies join the same run, so a flex failure discards the staged main copies
        // too.
        if (args.pkg_drmd_pkgflx_support != 1) return 0;
        return PkgSyncBurnPkgFlxsDrMd(args, run);
    });
}

// Delegates to DrMdBl2Coherence under this method's name; the arguments are not used.
int CBundleWarden::PkgSyncBinsDrMdCoherentChk(const SharedDefs::ParaArgs&) {
    return DrMdBl2Coherence("PkgSyncBinsDrMdCoherentChk", false);
}

// The flex files alone, in a run of their own that puts them in place only if every one stages.
int CBundleWarden::PkgSyncBurnPkgFlxsDrMd(const SharedDefs::ParaArgs& args) {
    return CopyRun::Alone(*this, args, [&](CopyRun& run) { return PkgSyncBurnPkgFlxsDrMd(args, run); });
}

int CBundleWarden::PkgSyncBurnPkgFlxsDrMd(const SharedDefs::ParaArgs& args, CopyRun& run) {
    const int64_t valid_num = pkginfo.get_valid_pkgflx_imgs_num();
    // The "PkgFlxs Total[n]-> " text is appended before the range test, so it appears even when
    // the count is refused.
    if (const int ret = StagedListCount(*this, "PkgSyncBurnPkgFlxsDrMd", "PkgFlxs", "pkgflx_imgs_valid_num", valid_num,
                                        pkginfo.pkgflx_img_list.size());
        ret != 0)
        return ret;
    const int64_t cfg_len = CfgPkgFlxLen(args);
    if (cfg_len > valid_num) {
        ModLog().logError(StrFormat("PkgSyncBurnPkgFlxsDrMd cfg section pkgflx num %lld more than extracted pkgflx "
                                    "img num %lld",
                                    static_cast<long long>(cfg_len), static_cast<long long>(valid_num)));
        return SharedDefs::FileCheckErr;
    }
    for (int64_t idx = 0; idx < cfg_len; ++idx) {
        const CPkgImageItem& item = pkginfo.pkgflx_img_list[static_cast<std::size_t>(idx)];
        // One invalid item within the configured range fails the whole run, and nothing is put in
        // place.
        if (!StagedItemValid(item, "PkgSyncBurnPkgFlxsDrMd", idx)) return SharedDefs::FileCheckErr;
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
        // PkgFlxKey(entry) names the setting in refusal lines, and its part before '[' picks the
        // section whose body the copy renews.
        if (const int ret = run.Stage(PkgGetExtImgPath(args, item), target, PkgFlxKey(entry), &item); ret != 0)
            return ret;
        // One tag per staged flex copy, appended only after its Stage succeeded.
        AppendChkRstSyncBins(IndexedStemTag(idx, target));
    }
    return 0;
}

} // namespace BundleWarden
