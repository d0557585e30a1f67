// Draw mode: are the configured image files current copies of the package's
// images? Per main image in use: held by the package, burn address agreeing
// (unless tolerated), file verified; then the package flex files.
#include "BundleWarden/CBundleWarden.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "ChkTally.h"
#include "DrawValues.h"
#include "TargetParts.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

namespace {

// Lifts the bootloader's size limit for the length of its check and puts it
// back on every way out, an exception included.
class SizeLimitLift {
public:
    // The old limit is saved whether or not it is lifted, but it is written back only when lift
    // was true, so a guard built with false never touches the item's limit.
    SizeLimitLift(CPkgImageItem& item, bool lift) : item_(item), saved_(item.filemsize), lifted_(lift) {
        if (lift) item_.filemsize = kNoSizeLimit;
    }
    ~SizeLimitLift() {
        if (lifted_) item_.filemsize = saved_;
    }
    // Copying is refused so that each lift has exactly one guard putting the limit back.
    SizeLimitLift(const SizeLimitLift&) = delete;
    SizeLimitLift& operator=(const SizeLimitLift&) = delete;

private:
    CPkgImageItem& item_;
    uint32_t saved_;
    bool lifted_;
};

} // namespace

// The main images are checked in the order bootloader, AP, CP, and the first failure returns its
// code at once. Skipped images are neither checked nor named in the summary. The texts are logged
// only when every step, the flex files included, answers 0.
int CBundleWarden::PkgChkTgtBinsDrMd(const SharedDefs::ParaArgs& args) {
    struct Main {
        int64_t skip;
        CPkgImageItem& item;
        std::optional<int64_t> burnaddr;
        const std::string& target;
        const char* short_name; // "bl", "sys", "cpsys"
        const char* upper;      // "BL", "AP", "CP"
        const char* lower;      // "bl", "ap", "cp"
        bool passed = false;
    } mains[] = {{args.blskip, pkginfo.bl_image, args.blburnaddr, args.bl_biname, "bl", "BL", "bl"},
                 {args.sysskip, pkginfo.ap_image, args.sysburnaddr, args.sys_biname, "sys", "AP", "ap"},
                 {args.cp_sysskip, pkginfo.cp_image, args.cp_sysburnaddr, args.cp_sys_biname, "cpsys", "CP", "cp"}};
    for (Main& m : mains) {
        if (m.skip != 0) continue;
        // An image in use that the package does not hold fails the whole check, with the result of
        // RefuseImageNotInPackage.
        if (m.item.valid != 1) {
            ModLog().logError(StrFormat("PkgChkTargetBins fail, pkg %s not valid", m.lower));
            AppendChkRstTgtBins(StrFormat("Check fail, %s in package not vaild", m.upper));
            return RefuseImageNotInPackage(args, m.upper);
        }
        if (const int ret = DrMdMainAddrChk(*this, args, m.item, m.burnaddr, m.short_name); ret != 0) return ret;
        int ret = 0;
        {
            // The limit is lifted only for the bootloader, and only when PkgNeedCmpBnSizeDrMd
            // answers 0.
            const bool lift = &m.item == &pkginfo.bl_image && PkgNeedCmpBnSizeDrMd(args) == 0;
            if (lift) ModLog().logWarn("PkgChkTgtBinsDrMd burnsize for bootloader no check");
            // The inner block ends the guard's life right after the check, so the old limit is
            // back before the failure text and before the next image.
            SizeLimitLift limit(m.item, lift);
            ret = PkgChkOneTgtBin(args, m.item, m.target);
        }
        if (ret != 0) {
            AppendChkRstTgtBins(StrFormat("Check %s fail", m.upper));
            return ret;
        }
        m.passed = true;
    }
    // Each passed image adds " 'XX'". For example, with sys skipped and bl and cpsys passing, the
    // text is "Check  'BL' 'CP' Success.".
    std::string summary = "Check ";
    for (const Main& m : mains)
        if (m.passed) summary += StrFormat(" '%s'", m.upper);
    AppendChkRstTgtBins(summary + " Success.");
    // A flex failure returns before LogChkRstTgtBins, so the texts, the success line included, are
    // not logged.
    if (args.pkg_drmd_pkgflx_support == 1)
        if (const int ret = PkgChkTgtPkgFlxsDrMd(args); ret != 0) return ret;
    LogChkRstTgtBins();
    return 0;
}

int CBundleWarden::PkgChkTgtPkgFlxsDrMd(const SharedDefs::ParaArgs& args) {
    ChkTally tally(*this, "PkgChkTgtPkgFlxsDrMd", "PkgFlx");
    const int64_t valid_num = pkginfo.get_valid_pkgflx_imgs_num();
    const auto list_len = static_cast<int64_t>(pkginfo.pkgflx_img_list.size());
    // A valid count past the list's size would make the loop below index outside pkgflx_img_list.
    if (valid_num > list_len) {
        ModLog().logError(StrFormat("PkgChkTgtPkgFlxsDrMd pkgflx_imgs_valid_num %lld over range %lld",
                                    static_cast<long long>(valid_num), static_cast<long long>(list_len)));
        return SharedDefs::FileCheckErr;
    }
    const int64_t cfg_len = CfgPkgFlxLen(args);
    // Configured entries pair with extracted items by position, so each entry needs an item at the
    // same index.
    if (cfg_len > valid_num) {
        ModLog().logError(StrFormat("PkgChkTgtPkgFlxsDrMd cfg section pkgflx num %lld more than extracted pkgflx img "
                                    "num %lld",
                                    static_cast<long long>(cfg_len), static_cast<long long>(valid_num)));
        return SharedDefs::FileCheckErr;
    }
    for (int64_t idx = 0; idx < cfg_len; ++idx) {
        const CPkgImageItem& item = pkginfo.pkgflx_img_list[static_cast<std::size_t>(idx)];
        const SetupArgs::TPkgFlximg& entry = CfgPkgFlx(args, idx);
        // The short-circuit order matters: values are tested only on a loaded item and the target
        // only after the values. The loop stops at the first failure and leaves the verdict to the
        // tally's pass count.
        if (!tally.Loaded(item, idx) || !DrMdFlexValuesOk(*this, args, item, entry, idx) ||
            !tally.Verified(args, item, idx, CfgPkgFlxPath(entry)))
            break;
    }
    // Verdict compares the items that passed with cfg_len, so one failure anywhere makes the whole
    // flex check fail.
    return tally.Verdict(cfg_len, valid_num, "PkgFlxfiles");
}

} // namespace BundleWarden
