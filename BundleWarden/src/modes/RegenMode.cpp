// Regeneration mode, one sub-step per call: extract again when the
// regeneration targets are stale, hand the forward items over, copy into the
// regeneration folder and verify, write the sync record when a step of the
// run changed what it describes.
#include "BundleWarden/CBundleWarden.h"
#include "FlowParts.h"
#include "ModLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace BundleWarden {

// Each sub-step is a lambda that captures args and ctl by reference, so the lambdas are only
// usable while RunModeSubStep runs inside this call. ctl is where tgt_syn and dump_rec record
// whether they succeeded or failed.
int CBundleWarden::PkgPostExtRegenMode(const SharedDefs::ParaArgs& args) {
    const char* flow = "PkgPostExtRegenMode";
    if (const int ret = StepPrereq(flow, args); ret != 0) return ret;
    RebuildShared::PkgRgMdSynCtl& ctl = *args.tRgMdSynCtl;
    // The product-selection checks come first and fail without touching ctl or the checked flag.
    // Of the four combinations of updated and checked, only not-updated with checked skips the
    // copy. The other three all copy and verify, and differ only in the line they log.
    const auto tgt_syn = [&] {
        if (PkgChkRgMdSelProdChged(args) == 1) {
            ModLog().log("PkgExtRgMdSync failed, PkgChkRgMdSelProdChged");
            return SharedDefs::ParameterError;
        }
        if (PkgChkSelProdNotFinded(args) == 1) {
            ModLog().log("PkgExtRgMdSync failed, PkgChkSelProdNotFinded 1");
            return SharedDefs::PkgProdSelectNotFindError;
        }
        const bool updated = GetExtUpdated() != 0;
        const bool chked = GetRgMdExtTgtChked() == 1;
        if (!updated && chked) {
            ModLog().logWarn("PkgExtRgMdSync->GetRgMdExtTgtChked True, no need to sync");
            ctl.SetTgtSynSuc();
            return 0;
        }
        if (updated && !chked)
            ModLog().logWarn("PkgExtRgMdSync->GetExtUpdated True, GetRgMdExtTgtChked False, need to sync");
        if (updated && chked) ModLog().logError("PkgExtRgMdSync->GetRgMdExtTgtChked True,  sync anyway");
        // A copy refused for a bad image leaves the targets unverified too,
        // so that the next call copies again instead of trusting them.
        if (const int ret = PkgExtRgMdSync(args); ret != 0) {
            SetRgMdExtTgtChked(0);
            ctl.SetTgtSynFail();
            return ret;
        }
        // Verification runs only after a copy that returned 0. A failure in either step clears the
        // checked flag, marks ctl failed and returns that step's own code.
        if (const int ret = PkgExtRgMdChkTgt(args); ret != 0) {
            SetRgMdExtTgtChked(0);
            ctl.SetTgtSynFail();
            return ret;
        }
        SetRgMdExtTgtChked(1);
        ctl.SetTgtSynSuc();
        // Raising the dump need here is what makes dump_rec write the record. The skip path above
        // leaves the need as it was.
        PkgIncDumpExtNeed(args);
        return 0;
    };
    // A skipped write counts as success just as a finished write does. Only a nonzero code from
    // PkgExtRgMdDumpRec marks the record step failed.
    const auto dump_rec = [&] {
        if (PkgGetDumpExtNeed(args) != 0) {
            if (const int ret = PkgExtRgMdDumpRec(args); ret != 0) {
                ctl.SetDumpRecFail();
                return ret;
            }
        } else {
            ModLog().log("PkgPostExtRegenMode, DumpRec skip");
        }
        ctl.SetDumpRecSuc();
        return 0;
    };
    const auto post_ext = [&] { return PkgPostExtRgMdProc(args); };
    const auto regen = [&] { return PkgRgMdRegenData(args); };
    // The callables are passed in this order, with the regeneration step given under the label
    // "Regen". RunModeSubStep picks among them using ctl.
    return RunModeSubStep(flow, ctl, {post_ext, "Regen", regen, tgt_syn, dump_rec});
}

// Re-extracts only when PkgRgMdPostExtNeeded reports nonzero. A zero answer returns 0 with nothing
// extracted, so a skip and a successful extraction look the same to the caller.
int CBundleWarden::PkgPostExtRgMdProc(const SharedDefs::ParaArgs& args) {
    const char* op = "PkgPostExtRgMdProc";
    if (const int ret = PostExtPrereq(op, args, false); ret != 0) return ret;
    if (PkgRgMdPostExtNeeded(args, args.tRgMdSynCtl) == 0) {
        ModLog().log("PkgRgMdPostExtNeeded skip, not needed");
        return 0;
    }
    ModLog().log("PkgRgMdPostExtNeeded True");
    return PostExtExtract(args, {op, "PkgPostExtLoad", true, true});
}

int CBundleWarden::PkgExtRgMdSync(const SharedDefs::ParaArgs& args) {
    if (!AnyPartLoaded()) {
        ModLog().logError("PkgExtRgMdSync load stat error");
        return SharedDefs::ParameterError;
    }
    // The reset sits outside the try, so it runs whether or not the copy later throws. Any
    // exception from the copy, not only a std::exception, becomes FileCheckErr.
    PkgChkRstReset();
    try {
        if (const int ret = PkgSyncBurnBinsRgMd(args); ret != 0) {
            ModLog().logError(StrFormat("PkgSyncBurnBinsRgMd fail 0x%08x", ret));
            ModLog().logError("PkgExtRgMdSync fail");
            return ret;
        }
        ModLog().logDebug("PkgExtRgMdSync->PkgSyncBurnBinsRgMd done");
    } catch (...) {
        ModLog().logError("PkgSyncBurnBinsRgMd except");
        ModLog().logError("PkgExtRgMdSync fail");
        return SharedDefs::FileCheckErr;
    }
    return 0;
}

// Passes PkgChkTgtBinsRgMd's nonzero code through unchanged after logging one line; otherwise
// returns 0.
int CBundleWarden::PkgExtRgMdChkTgt(const SharedDefs::ParaArgs& args) {
    if (const int ret = PkgChkTgtBinsRgMd(args); ret != 0) {
        ModLog().logError("PkgPostExtRegenMode PkgImgTgt Chk fail");
        return ret;
    }
    return 0;
}

// DumpExtSyncRec's nonzero code is passed through unchanged, so the record step in
// PkgPostExtRegenMode fails with that code.
int CBundleWarden::PkgExtRgMdDumpRec(const SharedDefs::ParaArgs& args) {
    if (const int ret = DumpExtSyncRec(args); ret != 0) {
        ModLog().logError("PkgPostExtRegenMode DumpExtSyncRec fail");
        return ret;
    }
    return 0;
}

} // namespace BundleWarden
