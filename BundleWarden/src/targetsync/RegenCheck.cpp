// Regeneration mode: are the images in the product's regeneration folder
// current, and does the configuration name exactly those files?
#include <filesystem>
#include <system_error>

#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/SameFile.h"
#include "StoreKinds/StorKinds.h"
#include "ChkTally.h"
#include "TargetParts.h"

namespace fs = std::filesystem;
using SharedDefs::StrFormat;

namespace BundleWarden {

// Each of BL, BL2, AP and CP that is not skipped must be held by the package. Its file in the
// regeneration folder must pass PkgChkOneTgtBin, and the configured file must exist and be that
// same file. The first failure returns. After that the summary names only the images that passed,
// and the package flex check runs.
int CBundleWarden::PkgChkTgtBinsRgMd(const SharedDefs::ParaArgs& args) {
    const std::string regen_dir = PkgGetSelRgFullTgtDir(args, pkginfo.pkgcarg.GetProdName());
    // One row per main image: skip is the configuration's skip flag, item the package's record,
    // cfg_file the configured burn file, and cfg_name its setting name for the log.
    struct Main {
        int64_t skip;
        const CPkgImageItem& item;
        const std::string& cfg_file;
        const char* cfg_name;
        const char* upper;
        const char* lower;
        bool optional; // checked only when the package holds it, as the copy copies it only then
        bool passed = false;
    } mains[] = {{args.blskip, pkginfo.bl_image, args.bl_biname, "bl_biname", "BL", "bl", false},
                 {args.bl2skip, pkginfo.bl2_image, args.bl2_biname, "bl2_biname", "BL2", "bl2", true},
                 {args.sysskip, pkginfo.ap_image, args.sys_biname, "sys_biname", "AP", "ap", false},
                 {args.cp_sysskip, pkginfo.cp_image, args.cp_sys_biname, "cp_sys_biname", "CP", "cp", false}};
    for (Main& m : mains) {
        // A skipped image is never checked. BL2 is also passed over when the package lacks it,
        // while a missing BL, AP or CP ends the check through RefuseImageNotInPackage.
        if (m.skip != 0 || (m.optional && m.item.valid != 1)) continue;
        if (m.item.valid != 1) {
            ModLog().logError(StrFormat("PkgChkTargetBins fail, pkg %s not valid", m.lower));
            AppendChkRstTgtBins(StrFormat("Check fail, %s in package not vaild", m.upper));
            return RefuseImageNotInPackage(args, m.upper);
        }
        const std::string tgt_img_name = GetTgtImgAbsFile(regen_dir, m.item.GetFileName());
        if (const int ret = PkgChkOneTgtBin(args, m.item, tgt_img_name); ret != 0) {
            AppendChkRstTgtBins(StrFormat("Check %s fail", m.upper));
            return ret;
        }
        std::error_code ec;
        // An empty or absent configured file fails here, before SameFile; an error from exists
        // counts as absent.
        if (m.cfg_file.empty() || !fs::exists(m.cfg_file, ec)) {
            ModLog().log(StrFormat("PkgChkTgtBinsRgMd  %s %s", m.cfg_name, m.cfg_file.c_str()));
            ModLog().logError("PkgChkTgtBinsRgMd path not exist");
            return SharedDefs::FileCheckErr;
        }
        // The configured file must be the very file in the regeneration folder, or the burn would
        // read some other file than the one just checked.
        if (!SharedDefs::SameFile(tgt_img_name, m.cfg_file)) {
            ModLog().log(StrFormat("PkgChkTgtBinsRgMd tgt_img_name %s", tgt_img_name.c_str()));
            ModLog().log(StrFormat("PkgChkTgtBinsRgMd  %s %s", m.cfg_name, m.cfg_file.c_str()));
            ModLog().logError("PkgChkTgtBinsRgMd path not equal");
            return SharedDefs::FileCheckErr;
        }
        m.passed = true;
    }
    // For example, with BL2 skipped and the rest passing, the text reads "Check  'BL' 'AP' 'CP'
    // Success.".
    std::string summary = "Check ";
    for (const Main& m : mains)
        if (m.passed) summary += StrFormat(" '%s'", m.upper);
    AppendChkRstTgtBins(summary + " Success.");
    // The flex check runs only after every unskipped main image passed, and the result text is
    // logged only when it passes too.
    if (const int ret = PkgChkTgtPkgFlxsRgMd(args); ret != 0) return ret;
    LogChkRstTgtBins();
    return 0;
}

// Checks each valid flex image against the configuration entry of the same index. Its place in the
// regeneration folder must equal the configured file, the bind types must match, and the
// configured burn address must give the image's recorded address. Only then are its bytes
// verified. Any mismatch stops the loop, and the verdict is left to tally.Verdict.
int CBundleWarden::PkgChkTgtPkgFlxsRgMd(const SharedDefs::ParaArgs& args) {
    ChkTally tally(*this, "PkgChkTgtPkgFlxsRgMd", "PkgFlx");
    const std::string regen_dir = PkgGetSelRgFullTgtDir(args, pkginfo.pkgcarg.GetProdName());
    const int64_t valid_num = pkginfo.get_valid_pkgflx_imgs_num();
    const auto list_len = static_cast<int64_t>(pkginfo.pkgflx_img_list.size());
    // A valid count above the list length would index past pkgflx_img_list. A count unequal to the
    // configured entries means the configuration does not name exactly the package's flex images.
    if (valid_num > list_len) {
        ModLog().logError(StrFormat("PkgChkTgtPkgFlxsRgMd pkgflx_imgs_valid_num %lld over range %lld",
                                    static_cast<long long>(valid_num), static_cast<long long>(list_len)));
        return SharedDefs::FileCheckErr;
    }
    if (valid_num != CfgPkgFlxLen(args)) {
        ModLog().logError(StrFormat("PkgChkTgtPkgFlxsRgMd pkgflx_imgs_valid_num %lld , pkgflx_list len %lld not equal",
                                    static_cast<long long>(valid_num), static_cast<long long>(CfgPkgFlxLen(args))));
        return SharedDefs::FileCheckErr;
    }
    for (int64_t idx = 0; idx < valid_num; ++idx) {
        const CPkgImageItem& item = pkginfo.pkgflx_img_list[static_cast<std::size_t>(idx)];
        const SetupArgs::TPkgFlximg& entry = CfgPkgFlx(args, idx);
        const auto i = static_cast<long long>(idx);
        if (!tally.Loaded(item, idx)) break;
        const std::string place = GetTgtImgAbsFile(regen_dir, item.GetFileName());
        const std::string& cfg_name = CfgPkgFlxPath(entry);
        // Compared as text, so the same file spelled another way fails here.
        if (place != cfg_name) {
            ModLog().log(StrFormat("PkgChkTgtPkgFlxsRgMd tgt_pkgflx_img_name %s", place.c_str()));
            ModLog().log(StrFormat("PkgChkTgtPkgFlxsRgMd tgt_pkgflx_cfg_name %s", cfg_name.c_str()));
            ModLog().logError("PkgChkTgtPkgFlxsRgMd pkgflx filename not match");
            break;
        }
        const std::string& tmp_bindtp = item.GetBindType();
        if (tmp_bindtp != entry.bindtype) {
            ModLog().log(StrFormat("PkgChkTgtPkgFlxsRgMd pkgflx_extract_bindtype %s", tmp_bindtp.c_str()));
            ModLog().log(StrFormat("PkgChkTgtPkgFlxsRgMd pkgflx_config_bindtype %s", entry.bindtype.c_str()));
            ModLog().logError(StrFormat("PkgChkTgtPkgFlxsRgMd pkgflx%lld bindtype not match", i));
            break;
        }
        const int64_t lna_addr = ItemAddr(item);
        const std::string& storage_type = entry.opt_storage_type_str;
        // Images without the external flag get their address from StoreKinds for the storage type;
        // external ones get it from GetExtStorImgLNAFrOffst.
        if (item.GetExtImgFlag() == 0) {
            const int64_t lna_calculated = StoreKinds::GetLNAFromStorOffst(storage_type, entry.burnaddr);
            // An empty storage type is refused here, after the address has already been computed
            // from it.
            if (storage_type.empty()) {
                ModLog().logError(StrFormat("PkgChkTgtPkgFlxsRgMd pkgflx%lld storage type empty", i));
                break;
            }
            if (lna_calculated != lna_addr) {
                ModLog().logError(StrFormat("PkgChkTgtPkgFlxsRgMd lna0x%s, offst 0x%s, storage %s",
                                            HexOf(lna_addr).c_str(), HexOf(entry.burnaddr).c_str(),
                                            storage_type.c_str()));
                ModLog().logError(StrFormat("PkgChkTgtPkgFlxsRgMd pkgflx%lld calculated address 0x%s not match lna", i,
                                            HexOf(lna_calculated).c_str()));
                break;
            }
        } else {
            // Only when ChkStorTypeForExtStor returns 1 must the storage identifier taken from the
            // bind type equal the configured storage type; the address is compared either way.
            if (ChkStorTypeForExtStor(args, storage_type) == 1) {
                // The primary bind type is what follows the first six characters of the image's
                // bind type. For example, an 8-character bind type yields its last 2 characters,
                // and one of six or fewer yields an empty string.
                const std::string prim_bindtype = tmp_bindtp.size() > 6 ? tmp_bindtp.substr(6) : "";
                const std::string designated = ConvPrimBindToEFIdOnly(prim_bindtype);
                if (designated.empty()) {
                    ModLog().logError(StrFormat("PkgChkTgtPkgFlxsRgMd image ConvPrimBindToEFIdOnly prim_bindtype %s "
                                                "failed, bindtype %s",
                                                prim_bindtype.c_str(), entry.bindtype.c_str()));
                    break;
                }
                if (designated != storage_type) {
                    ModLog().logError(StrFormat("PkgChkTgtPkgFlxsRgMd image stor_type_str_fr_prim_bt%s, storage_type "
                                                "%s not match",
                                                designated.c_str(), storage_type.c_str()));
                    break;
                }
            }
            const int64_t lna_calculated = GetExtStorImgLNAFrOffst(args, storage_type, entry.burnaddr);
            if (lna_calculated != lna_addr) {
                ModLog().logError(StrFormat("PkgChkTgtPkgFlxsRgMd ext img, lna0x%s, offst 0x%s, storage %s",
                                            HexOf(lna_addr).c_str(), HexOf(entry.burnaddr).c_str(),
                                            storage_type.c_str()));
                ModLog().logError(StrFormat("PkgChkTgtPkgFlxsRgMd ext img, pkgflx%lld calculated address 0x%s not "
                                            "match lna",
                                            i, HexOf(lna_calculated).c_str()));
                break;
            }
        }
        // Bytes are verified last, only once the configuration agrees with the package's record.
        if (!tally.Verified(args, item, idx, place)) break;
    }
    return tally.Verdict(valid_num, valid_num, "PkgFlxfiles");
}

} // namespace BundleWarden
