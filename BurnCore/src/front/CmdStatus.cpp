// Status and information commands: download sizes of one line or of every
// image, and the shared record of one image type.
#include <mutex>

#include "setup/ArgCopies.h"
#include "BurnCore/ImageLookups.h"
#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "front/Commands.h"
#include "Image/ImageInfo.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore::Cmd {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

// The first callback refuses a call without tdldinfo with a logged ParameterError and otherwise
// copies it into the frame's arguments. The second asks the product line for the download
// information of the arguments' line. RunLineFrame does the rest, with trace on.
int getdldinfo(CallCtx& ctx) {
    ctx.tTopThreadMsg.log("do_main: cmd getdldinfo");
    return RunLineFrame(
        ctx, {.msgName = "getdldinfo", .trace = true},
        [&](ParaArgs& a) {
            if (!ctx.cmdargs.tdldinfo) {
                ctx.tTopThreadMsg.logError(FailedText("getdldinfo", SharedDefs::ParameterError));
                return SharedDefs::ParameterError;
            }
            a.tdldinfo = ctx.cmdargs.tdldinfo;
            return 0;
        },
        [&](FlashLineApi&, ParaArgs& a) { return ctx.tProductLine->GetLineDldInfo(a.LineId, a); });
}

int getglbdld(CallCtx& ctx) {
    const auto& msg = ctx.tTopThreadMsg;
    msg.log("do_main: cmd getglbdld");
    // Unlike getdldinfo, this works on a loaded copy of the parameters and sets up no line frame.
    // A failed load returns ParameterError.
    const auto args = LoadedCopy("getglbdld", msg);
    if (!args) return SharedDefs::ParameterError;
    if (!ctx.cmdargs.tdldinfo) {
        msg.logError(FailedText("getglbdld", SharedDefs::ParameterError));
        return SharedDefs::ParameterError;
    }
    args->tdldinfo = ctx.cmdargs.tdldinfo;
    GetCopyFromCmdArgs(*args, ctx.cmdargs);

    // ToolState's global lock is held from here until return, so this query never overlaps another
    // holder of that lock.
    std::lock_guard lk(ToolState::Instance().GlobalLock());
    int ret = 0;
    try {
        ret = ctx.tProductLine->GetGlbImgDldInfo(*args);
        if (ret != 0) msg.logError(FailedText("getglbdld", ret));
    } catch (...) {
        ret = SharedDefs::LineExceptError;
        msg.logError(ExceptText("getglbdld", ret));
        PrintFailure(std::current_exception());
    }
    return ret;
}

int getimginfo(CallCtx& ctx) {
    Log().log("do_main: cmd getimginfo");
    const auto args = LoadedCopy("getimginfo", Log());
    if (!args) return SharedDefs::ParameterError;
    args->imgtype = Need(ctx.cmdargs.imgtype, "imgtype");
    GetCopyFromCmdArgs(*args, ctx.cmdargs);
    const auto imginfo = GetGLImgInfoByType(args->imgtype);
    // An unknown type returns without a log line. A found record is handed back to the caller
    // through ctx.cmdargs.imginfo.
    if (!imginfo) return SharedDefs::UnknownImageError;
    Log().log(StrFormat("imginfo.imghd.burnaddr %x", imginfo->GetImghd()->imgbody.GetBurnAddr()));
    Log().log(StrFormat("imginfo.burnaddr %x", imginfo->GetBurnAddr()));
    ctx.cmdargs.imginfo = imginfo;
    return 0;
}

} // namespace BurnCore::Cmd
