// The wrap-call entry: small device queries whose input and answer travel
// as bytes in the host's WrapCallCtxClass. WrapCallMain dispatches on its
// CmdStr and runs the line operation in the per-line frame; "WrapCall" is
// the do_main command that hands the host's record to it.
#include <array>

#include "BurnCore/DoMain.h"
#include "setup/Startup.h"
#include "setup/Utilities.h"
#include "front/Commands.h"
#include "Journal/ExceptionHook.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace BurnCore {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

struct WrapCallEntry {
    std::string_view cmdStr;
    const char* msgName;  // the name its messages carry
    const char* success;  // info line on 0, none when empty
    int (FlashLineApi::*op)(ParaArgs&);
};

constexpr std::array<WrapCallEntry, 3> WrapCallTable{{
    {"FetchChipId", "FetchChipID", "FetchChipID success", &FlashLineApi::FetchChipID},
    {"FetchFbDevVer", "FetchFbDevVer", "FetchFbDevVer success", &FlashLineApi::FetchFbDevVer},
    {"TryChkChocFlxChipId", "TryChkChocFlxChipId", "", &FlashLineApi::WCLTryChkChocFlxChipId},
}};

static_assert(WrapCallTable[0].cmdStr == WrapCallCommands[0] && WrapCallTable[1].cmdStr == WrapCallCommands[1] &&
              WrapCallTable[2].cmdStr == WrapCallCommands[2]);

int Dispatch(CallCtx& ctx) {
    const auto& msg = ctx.tTopThreadMsg;
    auto& cmdargs = ctx.cmdargs;
    if (!cmdargs.tWrapCallCtx) {
        msg.logError(StrFormat("WrapCall failed, tWrapCallCtx invalid, sret=0x%08x",
                               static_cast<unsigned>(SharedDefs::ParameterError)));
        return SharedDefs::ParameterError;
    }
    auto& wrapCtx = *cmdargs.tWrapCallCtx;
    if (wrapCtx.CmdStr.empty()) {
        msg.logError(StrFormat("WrapCall failed, tWrapCallCtx.CmdStr invalid, ret=0x%08x",
                               static_cast<unsigned>(SharedDefs::ParameterError)));
        return SharedDefs::ParameterError;
    }
    msg.log(StrFormat("WrapCallMain CmdStr %s", wrapCtx.CmdStr.c_str()));

    const WrapCallEntry* entry = nullptr;
    for (const auto& e : WrapCallTable)
        if (e.cmdStr == wrapCtx.CmdStr) entry = &e;
    if (!entry) {
        // An unknown query must not pass for success.
        msg.logError(StrFormat("WrapCallMain: unknown CmdStr %s, ret=0x%08x", wrapCtx.CmdStr.c_str(),
                               static_cast<unsigned>(SharedDefs::ParameterError)));
        return SharedDefs::ParameterError;
    }
    // From here on the host reads this call's answer or none, never an
    // answer left by an earlier call.
    wrapCtx.CallRspBytes.clear();

    const LineCmd cmd{.msgName = entry->msgName, .trace = true, .finishText = entry->success};
    return RunLineFrame(
        ctx, cmd,
        [&](ParaArgs& a) {
            a.tWrapCallCtx = cmdargs.tWrapCallCtx;
            return 0;
        },
        [op = entry->op](FlashLineApi& l, ParaArgs& a) { return (l.*op)(a); });
}

} // namespace

int WrapCallMain(SharedDefs::CmdArgs& cmdargs) {
    // The host's query begins here (see do_main).
    SharedDefs::BreakScope command;
    try {
        EnsureStarted();
        if (!cmdargs.lineid) cmdargs.lineid = NoLineId;
        CallCtx ctx("WrapCall", cmdargs);
        return Dispatch(ctx);
    } catch (const MissingCallField& e) {
        Log().logError(StrFormat("WrapCallMain failed, %s, ret=0x%08x", e.what(),
                                 static_cast<unsigned>(SharedDefs::ParameterError)));
        return SharedDefs::ParameterError;
    } catch (...) {
        Log().logError(StrFormat("WrapCallMain except, %s, ret=0x%08x",
                                 Journal::DescribeException(std::current_exception()).c_str(),
                                 static_cast<unsigned>(SharedDefs::UnknownExceptError)));
        return SharedDefs::UnknownExceptError;
    }
}

int Cmd::WrapCall(CallCtx& ctx) {
    const auto& msg = ctx.tTopThreadMsg;
    msg.log("do_main: cmd WrapCall");
    if (!ctx.cmdargs.tWrapCallCtx) {
        msg.logError(FailedText("WrapCall", SharedDefs::ParameterError));
        return SharedDefs::ParameterError;
    }
    int ret;
    try {
        ret = WrapCallMain(ctx.cmdargs);
        if (ret != 0) msg.logError(FailedText("WrapCall", ret));
        else msg.logError("WrapCall success");
    } catch (...) {
        ret = SharedDefs::UnknownExceptError;
        msg.logError(ExceptText("WrapCall", ret));
        PrintFailure(std::current_exception());
    }
    return ret;
}

} // namespace BurnCore
