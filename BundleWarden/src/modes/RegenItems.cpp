// Regeneration mode, per image: the target in the product's regeneration
// folder, the copy onto it when the targets are not current, and the items
// that let configuration regeneration name the copy and its burn offset.
#include <filesystem>
#include <system_error>

#include "BundleWarden/CBundleWarden.h"
#include "FlowParts.h"
#include "ModLog.h"
#include "records/FileFacts.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "StoreKinds/StorKinds.h"
#include "targetsync/CopyRun.h"
#include "targetsync/SafeCopy.h"
#include "targetsync/TargetParts.h"

namespace fs = std::filesystem;
using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

// Unpadded lower-case hex; offsets reach here only after a negative check, so 4096 gives "0x1000".
std::string OffsetText(int64_t offset) { return StrFormat("0x%llx", static_cast<unsigned long long>(offset)); }

// The AP or CP flash window holding the target's whole range, its type text
// and the offset in it; ParameterError after op's lines when there is none.
// lna_line is op's own form of the range line.
int FlashPlace(const char* op, const char* lna_line, const std::string& target, int64_t lna, std::string& stor_type,
               int64_t& offset) {
    // The target was confirmed to exist in RgTargetItem, but this file_size overload throws
    // std::filesystem::error rather than returning a code if the size cannot be read.
    const auto size = static_cast<int64_t>(fs::file_size(target));
    // The storage id comes from the address and the file size together, so the whole range must
    // fit one window. Only the AP or CP flash is accepted here.
    const int id = StoreKinds::GetStorIdFromLNA(lna, size);
    if (id != SharedDefs::StorIdApFlash && id != SharedDefs::StorIdCpFlash) {
        ModLog().logError(StrFormat("%s, file %s", op, target.c_str()));
        ModLog().logError(StrFormat(lna_line, op, HexOf(lna).c_str(), HexOf(size).c_str()));
        return SharedDefs::ParameterError;
    }
    stor_type = StoreKinds::GetStorStrById(id);
    if (stor_type.empty()) {
        ModLog().logError(StrFormat("%s tStorageId 0x%x not valid", op, id));
        return SharedDefs::ParameterError;
    }
    // The offset is relative to the chosen window's start; a negative value means the address does
    // not map into it.
    offset = StoreKinds::GetOffstFromLNA(id, lna);
    if (offset < 0) {
        ModLog().logError(StrFormat("%s tStorageId 0x%x, LNA 0x%s not valid", op, id, HexOf(lna).c_str()));
        return SharedDefs::ParameterError;
    }
    return 0;
}

// Maps each main section to the key of its target path item; bootloader and bootld2 both use
// "blpath".
struct MainSection {
    const char* section;
    const char* path_key;
};
constexpr MainSection kMainSections[] = {
    {"bootloader", "blpath"}, {"bootld2", "blpath"}, {"system", "syspath"}, {"cp_system", "cp_syspath"}};

} // namespace

// Copying is needed when this run's extraction updated files, or when the regeneration targets
// have not been checked. It is 0 only when nothing was updated and the targets were checked.
int CBundleWarden::RgCopyFlag() const {
    if (GetExtUpdated() == 1) return 1;
    return GetRgMdExtTgtChked() != 1 ? 1 : 0;
}

// Appends the target path item before any check, so a failure still leaves it in the record. The
// extracted source must exist. With copy_flag 1 the source is checked and copied; the target must
// exist afterwards, so with copy_flag 0 a target from an earlier run is required.
int CBundleWarden::RgTargetItem(const SharedDefs::ParaArgs& args, const CPkgImageItem& img,
                                const std::string& section_x, const std::string& path_key, const char* op,
                                int copy_flag, std::string& target) {
    target = GetTgtImgAbsFile(PkgGetSelRgFullTgtDir(args, pkginfo.pkgcarg.GetProdName()), img.GetFileName());
    CtlOf(args).pkg_rgcfginfo.AppendItem(section_x, {path_key, target});
    const std::string src = PkgGetExtImgPath(args, img);
    if (!PathExists(src)) {
        ModLog().logError(StrFormat("%s, file %s not exist", op, src.c_str()));
        return SharedDefs::FileCheckErr;
    }
    if (copy_flag == 1) {
        if (const int ret = CheckImageSource(args, img, src); ret != 0) return ret;
        try {
            CopyOntoTarget(src, target, args, section_x);
        } catch (const std::exception&) {
            ModLog().logCritical(StrFormat("%s:[A exception error occurred]", op));
            // A prefix test: flexible sections are named "pkgflx<index>" and log only the critical
            // line.
            if (section_x.rfind("pkgflx", 0) != 0) { // a main image names both files
                ModLog().log(StrFormat("src_file %s", src.c_str()));
                ModLog().log(StrFormat("target_file %s", target.c_str()));
            }
            return SharedDefs::FileCheckErr;
        }
    }
    if (!PathExists(target)) {
        ModLog().logError(StrFormat("%s, file %s not exist", op, target.c_str()));
        return SharedDefs::FileCheckErr;
    }
    return 0;
}

int CBundleWarden::PkgRgRESBinAndCfg(const SharedDefs::ParaArgs& args, const std::string& section_x) {
    const char* op = "PkgRgRESBinAndCfg";
    const int copy_flag = RgCopyFlag();
    const MainSection* sect = nullptr;
    // Section names in kMainSections are unique, so at most one entry matches; an unknown name is
    // ParameterError.
    for (const MainSection& m : kMainSections)
        if (section_x == m.section) sect = &m;
    if (!sect) {
        ModLog().logError(StrFormat("PkgRgRESBinAndCfg, section_x %s not valid", section_x.c_str()));
        return SharedDefs::ParameterError;
    }
    // Any section that reaches this line and is not bootloader, bootld2 or system is cp_system, so
    // the last branch is the CP image.
    const CPkgImageItem& img = section_x == "bootloader" ? pkginfo.bl_image
                               : section_x == "bootld2"  ? pkginfo.bl2_image
                               : section_x == "system"   ? pkginfo.ap_image
                                                         : pkginfo.cp_image;
    if (img.valid != 1) {
        ModLog().logError(StrFormat("PkgRgRESBinAndCfg, pkgimg %s not exist", section_x.c_str()));
        return SharedDefs::ParameterError;
    }
    std::string regen_dir;
    // RegenDirMade's nonzero code ends the call before a target path item is appended.
    if (const int ret = RegenDirMade(args, op, regen_dir); ret != 0) return ret;
    std::string target;
    if (const int ret = RgTargetItem(args, img, section_x, sect->path_key, op, copy_flag, target); ret != 0)
        return ret;
    std::string stor_type;
    int64_t offset = 0;
    // Each caller passes its own format for the range line; this one is used for the main images.
    if (const int ret = FlashPlace(op, "%s LNA 0x%s, Size 0x%s not valid", target, ItemAddr(img), stor_type, offset);
        ret != 0)
        return ret;
    // burnaddr is the offset inside the flash window, not the address held in the image.
    CtlOf(args).pkg_rgcfginfo.AppendItem(section_x, {"burnaddr", OffsetText(offset)});
    const std::string done = StrFormat("PkgRgRESBinAndCfg %s suc, tgt copy %d", section_x.c_str(), copy_flag);
    // Success is logged at normal level only when a copy was made, and at debug level otherwise.
    copy_flag == 1 ? ModLog().log(done) : ModLog().logDebug(done);
    return 0;
}

int CBundleWarden::PkgRgPkgFlexsBinAndCfg(const SharedDefs::ParaArgs& args) {
    const char* op = "PkgRgPkgFlexsBinAndCfg";
    const int64_t count = pkginfo.get_valid_pkgflx_imgs_num();
    // A valid count above the list length is FileCheckErr here, while PkgRgBinAndCfg only caps it.
    if (count > static_cast<int64_t>(pkginfo.pkgflx_img_list.size())) {
        ModLog().logError(
            StrFormat("PkgRgPkgFlexsBinAndCfg pkgflx_imgs_valid_num %lld over range", static_cast<long long>(count)));
        return SharedDefs::FileCheckErr;
    }
    const int copy_flag = RgCopyFlag();
    RebuildShared::PkgRgCfgInfo& items = CtlOf(args).pkg_rgcfginfo;
    for (int64_t idx = 0; idx < count; ++idx) {
        const CPkgImageItem& img = pkginfo.pkgflx_img_list[static_cast<std::size_t>(idx)];
        if (img.valid != 1) continue;
        // Section numbers follow list positions, invalid entries included. For example, with entry
        // 0 invalid and entry 1 valid, the only section is "pkgflx1".
        const std::string section = StrFormat("pkgflx%lld", static_cast<long long>(idx));
        std::string target;
        if (const int ret = RgTargetItem(args, img, section, "filepath", op, copy_flag, target); ret != 0) return ret;
        const int64_t lna = ItemAddr(img);
        const std::string& bindtype = img.GetBindType();
        std::string stor_type;
        int64_t offset = 0;
        // For an external-storage image, the primary bind type is the bind type after its first
        // six characters. A bind type of six characters or fewer gives an empty primary.
        if (img.GetExtImgFlag() == 1) {
            const std::string prim = bindtype.size() > 6 ? bindtype.substr(6) : "";
            stor_type = ConvPrimBindToEFIdOnly(prim);
            if (stor_type.empty()) {
                // The configured bind type is looked up only to name it in the error line; it is
                // empty when the index lies beyond the configured list.
                const std::string cfg_bindtype = idx < CfgPkgFlxLen(args) ? CfgPkgFlx(args, idx).bindtype : "";
                ModLog().logError(StrFormat(
                    "PkgChkTgtPkgFlxsRgMd image ConvPrimBindToEFIdOnly prim_bindtype %s failed, bindtype %s",
                    prim.c_str(), cfg_bindtype.c_str()));
                return SharedDefs::UnknownExtStorError;
            }
            // The storage type from the primary bind type must also be one of the configured
            // external storages; otherwise the result is UnknownExtStorError.
            if (ChkStorTypeForExtStor(args, stor_type) != 1) {
                ModLog().logError(StrFormat(
                    "PkgRgPkgFlexsBinAndCfg image stor_type_str_fr_prim_bt %s not match any ext stor failed",
                    stor_type.c_str()));
                return SharedDefs::UnknownExtStorError;
            }
            offset = GetExtStorImgOffstFrLNA(args, stor_type, lna);
            if (offset < 0) {
                ModLog().logError(StrFormat("PkgRgPkgFlexsBinAndCfg ext stor %s, LNA 0x%s not valid",
                                            stor_type.c_str(), HexOf(lna).c_str()));
                return SharedDefs::ParameterError;
            }
        } else if (const int ret = FlashPlace(op, "%s LNA 0x%s Size0x%s not valid", target, lna, stor_type, offset);
                   ret != 0) {
            return ret;
        }
        // Each valid flexible image gets burnaddr, storage_type and bindtype, after the filepath
        // item RgTargetItem appended.
        items.AppendItem(section, {"burnaddr", OffsetText(offset)});
        items.AppendItem(section, {"storage_type", stor_type});
        ModLog().logDebug(
            StrFormat("PkgRgPkgFlexsBinAndCfg idx %lld, GetBindType %s", static_cast<long long>(idx), bindtype.c_str()));
        items.AppendItem(section, {"bindtype", bindtype});
        const std::string done = StrFormat("PkgRgPkgFlexsBinAndCfg %s suc, tgt copy %d", section.c_str(), copy_flag);
        copy_flag == 1 ? ModLog().log(done) : ModLog().logDebug(done);
    }
    return 0;
}

} // namespace BundleWarden
