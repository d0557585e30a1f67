/*
 * Compares a draw-mode package's entry values with the configuration, both for the target check
 * and, before staging, for the copy. DrMdMainAddrChk tests a main image's address, and
 * DrMdFlexValuesOk tests a flex item's bind type, storage type and address. DrMdValuesBeforeCopy
 * runs both over every non-skipped valid main image and over the paired flex items, so the copy
 * stops on the same values the check would. Whether an address difference is fatal is asked of
 * PkgNeedCmpBnAddrDrMd on each call.
 */
#include "DrawValues.h"

#include <algorithm>

#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "StoreKinds/StorKinds.h"
#include "TargetParts.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

int DrMdMainAddrChk(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const CPkgImageItem& item,
                    std::optional<int64_t> burnaddr, const char* short_name) {
    const int64_t pkg_addr = ItemAddr(item);
    // An absent burnaddr becomes 0, which is accepted. For example, with package 0x1000 and no
    // burnaddr, the answer is 0. With burnaddr 0x2000, a warning is logged and
    // PkgNeedCmpBnAddrDrMd decides.
    const int64_t cfg_addr = burnaddr.value_or(0);
    if (pkg_addr == cfg_addr || cfg_addr == 0) return 0;
    ModLog().logWarn(StrFormat("PkgChkTgtBinsDrMd %s legacy_pkg_offst_addr0x%s, offst 0x%s", short_name,
                               HexOf(pkg_addr).c_str(), HexOf(cfg_addr).c_str()));
    // Only the answer 1 makes the difference fatal; any other answer tolerates it with a warning.
    if (bw.PkgNeedCmpBnAddrDrMd(args) == 1) {
        ModLog().logError("PkgChkTgtBinsDrMd not match lna");
        return SharedDefs::ParameterError;
    }
    ModLog().logWarn("PkgChkTgtBinsDrMd burnaddr not match but ignored");
    return 0;
}

bool DrMdFlexValuesOk(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const CPkgImageItem& item,
                      const SetupArgs::TPkgFlximg& entry, int64_t idx) {
    const auto i = static_cast<long long>(idx);
    if (item.GetBindType() != entry.bindtype) {
        ModLog().log(StrFormat("PkgChkTgtPkgFlxsDrMd pkgflx_extract_bindtype %s", item.GetBindType().c_str()));
        ModLog().log(StrFormat("PkgChkTgtPkgFlxsDrMd pkgflx_config_bindtype %s", entry.bindtype.c_str()));
        ModLog().logError("PkgChkTgtPkgFlxsDrMd pkgflx bindtype not match");
        return false;
    }
    const int64_t lna_addr = ItemAddr(item);
    const std::string& storage_type = entry.opt_storage_type_str;
    // The address is computed before the storage type is tested, but the value is not used when
    // the type is empty, because the next test returns false.
    const int64_t lna_calculated = StoreKinds::GetLNAFromStorOffst(storage_type, entry.burnaddr);
    if (storage_type.empty()) {
        ModLog().logError(StrFormat("PkgChkTgtPkgFlxsDrMd pkgflx%lld storage type empty", i));
        return false;
    }
    // For example, if the storage and offset map to the item's address, the entry is accepted with
    // no line. Otherwise two warnings are logged and the tolerance rule below decides.
    if (lna_calculated == lna_addr) return true;
    ModLog().logWarn(StrFormat("PkgChkTgtPkgFlxsDrMd lna0x%s, offst 0x%s, storage %s", HexOf(lna_addr).c_str(),
                               HexOf(entry.burnaddr).c_str(), storage_type.c_str()));
    ModLog().logWarn(StrFormat("PkgChkTgtPkgFlxsDrMd pkgflx%lld calculated address 0x%s not match lna", i,
                               HexOf(lna_calculated).c_str()));
    // This false carries no error line of its own; the two warnings above are the lines of the
    // failure.
    if (bw.PkgNeedCmpBnAddrDrMd(args) == 1) return false;
    ModLog().log("PkgChkTgtPkgFlxsDrMd not match lna but ignored");
    return true;
}

int DrMdValuesBeforeCopy(CBundleWarden& bw, const SharedDefs::ParaArgs& args, const char* op) {
    // Adds the closing refusal line and passes the check's code through unchanged.
    const auto refused = [&](int ret) {
        ModLog().logError(StrFormat("%s refused before any copy", op));
        return ret;
    };
    const CPkgInfo& pkg = bw.pkginfo;
    const struct {
        int64_t skip;
        const CPkgImageItem& item;
        std::optional<int64_t> burnaddr;
        const char* short_name;
    } mains[] = {{args.blskip, pkg.bl_image, args.blburnaddr, "bl"},
                 {args.sysskip, pkg.ap_image, args.sysburnaddr, "sys"},
                 {args.cp_sysskip, pkg.cp_image, args.cp_sysburnaddr, "cpsys"}};
    for (const auto& m : mains) {
        // Skipped and invalid images are passed over here, as the copy itself does for invalid
        // ones.
        if (m.skip != 0 || m.item.valid != 1) continue;
        if (const int ret = DrMdMainAddrChk(bw, args, m.item, m.burnaddr, m.short_name); ret != 0)
            return refused(ret);
    }
    if (args.pkg_drmd_pkgflx_support != 1) return 0;
    const int64_t valid_num = pkg.get_valid_pkgflx_imgs_num();
    // The smallest of the three bounds keeps both indexings in range before the copy's own range
    // tests run. For example, with config 4, valid 3 and list 5, three items are tested, and the
    // copy later refuses 4 > 3 on its own.
    const int64_t n = std::min({CfgPkgFlxLen(args), valid_num, static_cast<int64_t>(pkg.pkgflx_img_list.size())});
    for (int64_t idx = 0; idx < n; ++idx) {
        const CPkgImageItem& item = pkg.pkgflx_img_list[static_cast<std::size_t>(idx)];
        // Invalid items are left to StagedItemValid, which refuses them when the copy reaches
        // them.
        if (item.valid == 1 && !DrMdFlexValuesOk(bw, args, item, CfgPkgFlx(args, idx), idx))
            return refused(SharedDefs::FileCheckErr);
    }
    return 0;
}

} // namespace BundleWarden
