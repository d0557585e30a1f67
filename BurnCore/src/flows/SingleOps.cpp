/*
 * Runs the single device operations on a FlowLine: an optional input check, the line's connect,
 * one loader call, then EndLine with either the step that failed or the operation's own name.
 * PlainLoaderCall and GuardedLoaderCall share CheckAndConnect and differ only after it: the
 * guarded path goes through Guarded, which catches exceptions and closes the port. TurnSecDld,
 * SysReset, ExecRunTmCfg and the two fetches add their own gates or response handling around the
 * same connect and end steps.
 */
#include "SingleOps.h"

#include "front/CallFrame.h"
#include "BurnConnect.h"
#include "Flows.h"
#include "InputPreCheck.h"
#include "LoaderCalls/FetchCells.h"
#include "LoaderCalls/LpcConsts.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// The agent-download status SysReset requires before it resets, unless args.cli_flag is 1.
constexpr int AgDownloadStatus = 1;

// The guarded call after a connect: steps 2 to 4.
int Guarded(FlowLine& line, ParaArgs& args, const char* op, const LoaderCall& call, const GuardTexts& texts) {
    int ret = 0;
    try {
        // The port is closed before EndLine whether or not the call throws. An exception is
        // swallowed here and answered as LineExceptError at the operation's own step.
        ret = call();
    } catch (...) {
        if (texts.trace) PrintFailure(std::current_exception());
        line.CloseSer(args);
        line.Log().logError(texts.exceptText);
        return EndLine(line, args, op, op, SharedDefs::LineExceptError);
    }
    line.CloseSer(args);
    return EndLine(line, args, op, op, ret);
}

// The check, then the connect; a failure ends the operation at its step.
int CheckAndConnect(FlowLine& line, ParaArgs& args, const char* op, InputCheck check) {
    // Without a check, the port step is left to TryConnect, whose connect makes the line's port
    // itself. With a check, the port is made here first and then again inside TryConnect.
    if (check) {
        // The port is named first, for the closing line of a refusal.
        if (const int ret = MakeLinePort(line, args)) return EndLine(line, args, op, "connect", ret);
        if (const int ret = check(line, args)) return EndLine(line, args, op, "input check", ret);
    }
    if (const int ret = line.TryConnect(args)) return EndLine(line, args, op, "connect", ret);
    return 0;
}

} // namespace

int PlainLoaderCall(FlowLine& line, ParaArgs& args, const char* op, const LoaderCall& call, InputCheck check) {
    if (const int ret = CheckAndConnect(line, args, op, check)) return ret;
    // The loader call runs outside any try, so an exception goes past EndLine to the caller with
    // the port still open.
    return EndLine(line, args, op, op, call());
}

int GuardedLoaderCall(FlowLine& line, ParaArgs& args, const char* op, const LoaderCall& call,
                      const GuardTexts& texts, InputCheck check) {
    if (const int ret = CheckAndConnect(line, args, op, check)) return ret;
    return Guarded(line, args, op, call, texts);
}

int TurnSecDld(FlowLine& line, ParaArgs& args, const LoaderCall& call) {
    const char* op = "TurnSecDld";
    if (const int ret = line.TryConnect(args)) return EndLine(line, args, op, "connect", ret);
    // Only an exact 1 from ChkSecDldCfgSup lets the switch go on; any other answer ends it at
    // "secure configuration".
    if (line.ChkSecDldCfgSup() != 1) {
        line.Log().logError("TurnSecDld ChkSecDldCfgSup false");
        return EndLine(line, args, op, "secure configuration", SharedDefs::ParameterError);
    }
    // A nonzero last negotiation answer refuses the switch only when turn_blsecdld_limit_incult is
    // 1; with any other value it is logged and the switch goes on.
    if (line.ChkLastNegoRspSecMd() != 0) {
        if (args.turn_blsecdld_limit_incult == 1) {
            line.Log().logError("TurnSecDld ChkLastNegoRspSecMd 1, not allow");
            return EndLine(line, args, op, "secure mode", SharedDefs::LPCTurnSecDldNotAllow);
        }
        line.Log().log("TurnSecDld ChkLastNegoRspSecMd 1, limited incult 0 ");
    }
    return Guarded(line, args, op, call, {"TurnSecDld except", true});
}

int SysReset(FlowLine& line, ParaArgs& args, const LoaderCall& call) {
    const char* op = "SysReset";
    // A command-line call skips this gate. Otherwise, a line whose agent is not in the required
    // status is refused before any connect.
    if (args.cli_flag != 1 && line.GetAgDownloadStatus() != AgDownloadStatus) {
        line.Log().logError("sysreset does need when not sync yet ");
        return EndLine(line, args, op, "agent status", SharedDefs::AgNotSyncInvRstErr);
    }
    if (const int ret = line.TryConnect(args)) return EndLine(line, args, op, "connect", ret);
    // Whether the reset went out or the exchange broke off, the board may be
    // back in its boot ROM: the next command connects from scratch.
    const auto forget = [&] {
        line.SetBoardStatusNotReset();
        line.UpdateStatAfterReset();
    };
    int ret = 0;
    try {
        ret = call();
    } catch (...) {
        forget();
        // The status is forgotten before the exception goes on, so the caller sees the rethrow
        // with the line already marked not reset. On this path there is no EndLine and no port
        // close.
        throw;
    }
    forget();
    return EndLine(line, args, op, op, ret);
}

int ExecRunTmCfg(FlowLine& line, ParaArgs& args, const std::function<int(bool&)>& build, const LoaderCall& call) {
    const char* op = "ExecRunTmCfg";
    bool enabled = false;
    if (const int ret = build(enabled)) return EndLine(line, args, op, "run-time configuration record", ret);
    // A configuration that leaves run-time control off succeeds with 0: no connect, no loader call
    // and no closing line from EndLine.
    if (!enabled) return 0;
    return GuardedLoaderCall(line, args, op, call, {"RunTmCfg except", true});
}

int FlashUUIDRd(FlowLine& line, ParaArgs& args, const LoaderCall& call) {
    return GuardedLoaderCall(line, args, "FlashUUIDRd", call, {"FlashUUIDRd except", true}, PreCheckUuidRead);
}

int FetchChipID(FlowLine& line, ParaArgs& args) {
    const char* op = "FetchChipID";
    if (const int ret = line.TryConnect(args)) return EndLine(line, args, op, "connect", ret);
    LoaderCalls::LPCMiscFetchCtx ctx;
    // FetchCIdLpcCall runs outside any try, so an exception from it escapes with the port open. A
    // zero code with no response data becomes RspDataLenErr, and data that arrives with no
    // tWrapCallCtx is simply not handed on.
    int ret = FetchCIdLpcCall(line, args, ctx);
    if (ret == 0) {
        const auto& data = ctx.GetFetchRspData();
        if (!data) {
            line.Log().logError("FetchChipID tFetchRspData None");
            ret = SharedDefs::RspDataLenErr;
        } else if (args.tWrapCallCtx) {
            args.tWrapCallCtx->SetCallRspBytes(*data);
        }
    } else {
        line.Log().logError(StrFormat("FetchChipID fail, ret=0x%x", ret));
    }
    line.CloseSer(args);
    return EndLine(line, args, op, op, ret);
}

int FetchFbDevVer(FlowLine& line, ParaArgs& args) {
    const char* op = "FetchFbDevVer";
    if (const int ret = line.TryConnect(args)) return EndLine(line, args, op, "connect", ret);
    LoaderCalls::LPCMiscFetchCtx ctx;
    LoaderCalls::LPCMiscFetchCell cell;
    // The fetch context carries one cell, whose instruction picks the device-version fetch. The
    // response then follows the same rules as in FetchChipID, but inside a try.
    cell.FetchInst = LoaderCalls::MiscFetchFbDevVerInst;
    ctx.SetFetchCell(cell);
    int ret = 0;
    try {
        ret = line.LPCMiscFetch(args, ctx);
        if (ret == 0) {
            const auto& data = ctx.GetFetchRspData();
            if (!data) {
                line.Log().logError("FetchFbDevVer tFetchRspData None");
                ret = SharedDefs::RspDataLenErr;
            } else if (args.tWrapCallCtx) {
                args.tWrapCallCtx->SetCallRspBytes(*data);
            }
        }
    } catch (...) {
        PrintFailure(std::current_exception());
        line.CloseSer(args);
        line.Log().logError("FetchFbDevVer except");
        return EndLine(line, args, op, op, SharedDefs::LineExceptError);
    }
    line.CloseSer(args);
    return EndLine(line, args, op, op, ret);
}

} // namespace BurnCore::Flows
