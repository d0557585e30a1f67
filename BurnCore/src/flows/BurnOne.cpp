// The single image-type burn: type pre-checks, the skip short cut and the
// check of what it will send before any device contact, the connect phase, then one image on an external
// storage or by type, and "Burn OK!" or the device-loss decision.
#include <tuple>

#include "BurnConnect.h"
#include "BurnPreCheck.h"
#include "ConnectSequence.h"
#include "Flows.h"
#include "ImageBurnStep.h"
#include "front/FailureNote.h"
#include "setup/UnconfiguredImage.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/SerialPort.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

struct SkipEntry {
    const char* type;
    // The member pointer lets one loop read a different skip flag of args for each row, through
    // args.*flag.
    std::int64_t ParaArgs::*flag;
    std::size_t slot;
};

// The four main types that a skip flag answers before the board is touched,
// in the order they are tested.
constexpr SkipEntry SkipTable[] = {
    {"bootloader", &ParaArgs::blskip, imgidx_bl},
    {"system", &ParaArgs::sysskip, imgidx_sys},
    {"cp_system", &ParaArgs::cp_sysskip, imgidx_cp_sys},
    {"bootld2", &ParaArgs::bl2skip, imgidx_bl_2},
};

constexpr DeviceLossTexts LossTexts{"DownloadBurnOne except win32.GetLastError() %d",
                                    "DownloadBurnOne except Close(%s)",
                                    "DownloadBurnOne except Not Close(%s)",
                                    nullptr,
                                    "DownloadBurnOne Failed Close(%s)",
                                    "DownloadBurnOne Failed Not Close(%s)"};

} // namespace

int BurnOne(FlowLine& line, ParaArgs& args) {
    // Every failure exit goes through end, which stores the closing line with the step name and
    // answers the code.
    auto end = [&](const char* step, int code) { return EndLine(line, args, "burnone", step, code); };
    if (const int ret = MakeLinePort(line, args)) return end("line check", ret);
    if (args.imgtype == "bootld2" && args.bootloader2_support != 1) {
        line.Log().logError(
            StrFormat("Burn Failed(0x%x), bootloader2 not support", SharedDefs::UnknownImageError));
        // The text and hint that explain the missing second bootloader become the failure cause
        // carried by the closing line.
        const SetupArgs::AbsentKey why = UnconfiguredImage(args, args.imgtype, {});
        SetFailureCause(SharedDefs::UnknownImageError, why.text, why.hint);
        return end("image options", SharedDefs::UnknownImageError);
    }
    // A bootloader burn that is not skipped is refused whenever forbid_burn_imgbl1 is 1, before
    // any device contact.
    if (args.imgtype == "bootloader" && args.blskip == 0 && ForbidBurnImgBl1(args) == 1) {
        line.Log().logError(
            StrFormat("TryDownload bl failed(0x%x), forbid_burn_imgbl1 1", SharedDefs::ForbidBurnBl1ImgErr));
        return end("image options", SharedDefs::ForbidBurnBl1ImgErr);
    }
    line.ReCfgPortByCli(args);
    line.LineOpSnap("burnone");

    // The first row whose type matches and whose flag is nonzero marks its slot skipped and ends
    // the command with 0, so neither the pre-check nor the connect runs.
    for (const auto& e : SkipTable) {
        if (args.imgtype != e.type || args.*e.flag == 0) continue;
        SkipSlot(line, e.slot);
        line.Log().log("TryDownload skip");
        return 0;
    }

    if (const int ret = PreCheckBurnOne(line, args)) return end("image check", ret);
    const char* step = "";
    // Connect writes into step the name of the phase that failed, and the closing line reports
    // that name.
    if (const int ret = Connect(line, args, OneBurnPlan, step)) return end(step, ret);

    int ret = 0;
    int ext_img_flag = 0;
    std::exception_ptr failure;
    try {
        // If ChkExtStorLocatedImg throws, ret stays at 0 and ext_img_flag stays at 0. Otherwise a
        // flag of 1 sends the image to the external storage.
        std::tie(ret, ext_img_flag) = ChkExtStorLocatedImg(line, args);
        if (ret == 0) ret = ext_img_flag == 1 ? DownldBurnExtImgOne(line, args) : DownloadBurnOne(line, args);
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure || ret != 0) {
        if (failure && ext_img_flag == 1) line.Log().logError("DownloadBurnOne ext image branch");
        if (failure) line.Log().logError(StrFormat("DownloadBurnOne except %d", ret));
        // DeviceLoss decides whether the port is closed early, and answers LineExceptError for a
        // throw or ret for a failed result.
        return end("image phase", DeviceLoss(line, args, ret, failure, LossTexts));
    }
    if (args.imgtype == "bootloader" && args.blskip == 0 && args.gpppkg == 1) line.LineOpSnap("burnone");
    // On success the port is closed here; on the failure path the device-loss decision handles it
    // instead.
    line.CloseSer(args);
    line.Log().log("Burn OK!");
    return 0;
}

} // namespace BurnCore::Flows
