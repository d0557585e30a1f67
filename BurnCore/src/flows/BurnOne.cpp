// The single image-type burn: type pre-checks and the skip short cut before
// any device contact, the connect phase, then one image on an external
// storage or by type, and "Burn OK!" or the device-loss decision.
#include <tuple>

#include "../CallFrame.h"
#include "BurnConnect.h"
#include "ConnectSequence.h"
#include "Flows.h"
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
    std::int64_t ParaArgs::*flag;
    std::size_t slot;
    const char* noRecordText;
};

// The four main types that a skip flag answers before the board is touched,
// in the order they are tested.
constexpr SkipEntry SkipTable[] = {
    {"bootloader", &ParaArgs::blskip, imgidx_bl, "TryDownload bl failed(0x%x)"},
    {"system", &ParaArgs::sysskip, imgidx_sys, "TryDownload sys failed(0x%x)"},
    {"cp_system", &ParaArgs::cp_sysskip, imgidx_cp_sys, "TryDownload sys failed(0x%x)"},
    {"bootld2", &ParaArgs::bl2skip, imgidx_bl_2, "TryDownload bl2 failed(0x%x)"},
};

} // namespace

int BurnOne(FlowLine& line, ParaArgs& args) {
    auto end = [&](const char* step, int code) { return EndLine(line, args, "burnone", step, code); };
    if (const int ret = MakeLinePort(line, args)) return end("line check", ret);
    if (args.imgtype == "bootld2" && args.bootloader2_support != 1) {
        line.Log().logError(
            StrFormat("Burn Failed(0x%x), bootloader2 not support", SharedDefs::UnknownImageError));
        return end("image options", SharedDefs::UnknownImageError);
    }
    if (args.imgtype == "bootloader" && args.blskip == 0 && ForbidBurnImgBl1(args) == 1) {
        line.Log().logError(
            StrFormat("TryDownload bl failed(0x%x), forbid_burn_imgbl1 1", SharedDefs::ForbidBurnBl1ImgErr));
        return end("image options", SharedDefs::ForbidBurnBl1ImgErr);
    }
    line.ReCfgPortByCli(args);
    line.LineOpSnap("burnone");

    for (const auto& e : SkipTable) {
        if (args.imgtype != e.type || args.*e.flag == 0) continue;
        const ImgPtr rec = line.GetImgInfoByIdx(e.slot);
        if (!rec) {
            line.Log().logError(StrFormat(e.noRecordText, SharedDefs::FileNotExistErr));
            return end("skip", SharedDefs::FileNotExistErr);
        }
        line.Log().log(StrFormat("TryDownload skip:headpath=%s, bodypath=%s", rec->GetHeadPath().c_str(),
                                 rec->GetBodyPath().c_str()));
        line.DLDStatInit(rec);
        line.SetDLDSkip(rec);
        line.Log().log("TryDownload skip");
        return 0;
    }

    const char* step = "";
    if (const int ret = Connect(line, args, OneBurnPlan, step)) return end(step, ret);

    int ret = 0;
    int ext_img_flag = 0;
    std::exception_ptr failure;
    try {
        std::tie(ret, ext_img_flag) = ChkExtStorLocatedImg(line, args);
        if (ret == 0) ret = ext_img_flag == 1 ? DownldBurnExtImgOne(line, args) : DownloadBurnOne(line, args);
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        const int sysErr = FailureErrno(failure);
        if (ext_img_flag == 1) line.Log().logError("DownloadBurnOne ext image branch");
        line.Log().logError(StrFormat("DownloadBurnOne except %d", ret));
        PrintFailure(failure);
        line.Log().logError(StrFormat("DownloadBurnOne except win32.GetLastError() %d", sysErr));
        const bool closed = DeviceLossClose(line, args, sysErr, true);
        line.Log().log(StrFormat(closed ? "DownloadBurnOne except Close(%s)" : "DownloadBurnOne except Not Close(%s)",
                                 PortName(args).c_str()));
        return end("image phase", SharedDefs::LineExceptError);
    }
    if (ret != 0) {
        line.Log().logError(StrFormat("Burn Failed(0x%x)", ret));
        const int sysErr = line.GetDldMgrLastErr();
        const bool closed = DeviceLossClose(line, args, sysErr, ret != SharedDefs::LineExceptError || sysErr == 0);
        line.Log().log(StrFormat(closed ? "DownloadBurnOne Failed Close(%s)" : "DownloadBurnOne Failed Not Close(%s)",
                                 PortName(args).c_str()));
        return end("image phase", ret);
    }
    if (args.imgtype == "bootloader" && args.blskip == 0 && args.gpppkg == 1) line.LineOpSnap("burnone");
    line.CloseSer(args);
    line.Log().log("Burn OK!");
    return 0;
}

} // namespace BurnCore::Flows
