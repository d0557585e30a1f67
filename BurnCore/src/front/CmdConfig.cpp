// Configuration and package commands: the configuration load and its
// hand-back to the host, regeneration and the package steps under the global
// lock, the optional-storage check, the top configuration file, the flash
// layout preload and the eFuse XML key insertion. None of them claims a line.
#include <functional>
#include <mutex>

#include "setup/ArgCopies.h"
#include "front/OfflineTools.h"
#include "setup/ParaLoadFront.h"
#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "front/Commands.h"
#include "BurnCore/PortFilter.h"
#include "RebuildShared/PkgRgMdSynCtl.h"
#include "SetupArgs/LineConfig.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace BurnCore::Cmd {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// What the global-lock commands differ in.
struct LockedCmd {
    const char* msgName;       // first word of the failed and except texts
    bool logFailed;            // log a non-zero result as "<msgName> failed"
    int exceptResult;          // the result when the operation throws
    bool exceptCode;           // the except text carries the code (error level)
    bool trace;                // print the failure
    bool successBeforeRelease; // chkoptstor logs its success under the lock
    bool debugLevel;           // chkoptstor logs its own lines at debug level
};

// Runs op on a copy of the loaded parameters with the global lock held for
// the whole operation; the lock goes on every path.
int RunLocked(CallCtx& ctx, const LockedCmd& cmd, const std::string& opening, bool copyCallFields,
              const std::function<int(ParaArgs&)>& op, const std::function<bool(const ParaArgs&)>& loggedSuccess) {
    auto& log = Log();
    if (cmd.debugLevel) log.logDebug(opening);
    else log.log(opening);
    const auto args = LoadedCopy(cmd.msgName, log);
    if (!args) return SharedDefs::ParameterError;
    if (copyCallFields) GetCopyFromCmdArgs(*args, ctx.cmdargs);

    const std::string success = std::string(cmd.msgName) + " success";
    int ret = 0;
    {
        std::lock_guard lk(ToolState::Instance().GlobalLock());
        try {
            ret = op(*args);
            if (ret != 0 && cmd.logFailed) log.logError(FailedText(cmd.msgName, ret));
        } catch (...) {
            ret = cmd.exceptResult;
            if (cmd.exceptCode) log.logError(ExceptText(cmd.msgName, ret));
            else log.log(std::string(cmd.msgName) + " except");
            if (cmd.trace) PrintFailure(std::current_exception());
        }
        if (ret == 0 && cmd.successBeforeRelease) log.logDebug(success);
    }
    if (ret == 0 && !cmd.successBeforeRelease && (!loggedSuccess || loggedSuccess(*args))) log.log(success);
    return ret;
}

// Whether a successful package step ended the package run: the host's step
// controller stands at the record-dump step of a regeneration run or at the
// post-extract step of a draw run.
bool PkgRunFinished(const ParaArgs& args) {
    const auto& ctl = args.tRgMdSynCtl;
    if (!ctl) return false;
    const auto mode = ctl->GetCargSyncMode();
    return (ctl->ChkCurStepDumpRec() == 1 && mode == SharedDefs::SynPkgBinsRegenIniCfgFile) ||
           (ctl->ChkCurStepPostExt() == 1 && mode == SharedDefs::SynIniCfgBinsDrawFromPkg);
}

} // namespace

int loadpara(CallCtx& ctx) {
    auto& log = Log();
    auto& c = ctx.cmdargs;
    log.log("do_main: cmd loadpara");
    auto args = std::make_shared<ParaArgs>();
    log.log("loadpara args"); // a new record for this load; no address in a log line
    if (c.mului_async_load_en && *c.mului_async_load_en == 1) {
        log.log("Async para load enable");
        args->mului_async_load_en = 1;
    }
    GetCopyFromLdCallArgs(*args, c);

    // Loads, rebuilds the image set and hands both to the production line;
    // the image-set failures are logged there.
    if (const int ret = LoadParaToArgs(args)) return ret;

    std::lock_guard lk(ToolState::Instance().GlobalLock());
    try {
        c.lineconfig = args->lineconfig ? std::make_shared<SetupArgs::LineConfig>(*args->lineconfig) : nullptr;
        c.detect = args->detect;
        c.pkg_inicfg_regened_intv = args->pkg_inicfg_regened_intv;
        c.filter_para = SharedDefs::CmdArgs::FilterPara{GetComFilterFlags(*args), GetComFilterExpltList(*args)};
        GetCopyToLoadParaCmdArgs(*args, c);
    } catch (...) {
        log.logError("loadpara error->GetCopyToLoadParaCmdArgs except");
        return SharedDefs::ParameterError;
    }
    return 0;
}

int rgcfgfile(CallCtx& ctx) {
    const LockedCmd cmd{"rgcfgfile", false, SharedDefs::LineExceptError, false, true, false, false};
    return RunLocked(ctx, cmd, "do_main: cmd rgcfgfile", true, [](ParaArgs& a) { return RegenCfgFile(a); },
                     nullptr);
}

int pkg2img(CallCtx& ctx) {
    // A break asked while no command ran does not stop this one's extractor.
    SharedDefs::ResetUserBreak();
    const LockedCmd cmd{"pkg2img", true, SharedDefs::UnknownImageError, true, true, false, false};
    return RunLocked(
        ctx, cmd, "do_main: cmd pkg2img", true, [&](ParaArgs& a) { return ctx.tProductLine->Pkg2Img(a); },
        PkgRunFinished);
}

int chkpkgimg(CallCtx& ctx) {
    const LockedCmd cmd{"chkpkg", true, SharedDefs::UnknownImageError, true, false, false, false};
    return RunLocked(ctx, cmd, "do_main: cmd chkpkg", true,
                     [&](ParaArgs& a) { return ctx.tProductLine->ChkPkgImg(a); }, nullptr);
}

int chkoptstor(CallCtx& ctx) {
    const LockedCmd cmd{"chkoptstor", false, SharedDefs::OptStorNotSupErr, true, false, true, true};
    return RunLocked(ctx, cmd, "do_main: cmd chkoptstor", false,
                     [&](ParaArgs& a) { return GetOptStorSup(a, ctx.cmdargs); }, nullptr);
}

int setcfgfile(CallCtx& ctx) {
    Log().log("do_main: cmd setcfgfile");
    return SetTopCfgFile(Need(ctx.cmdargs.cfgfile, "cfgfile"));
}

int preldpara(CallCtx& ctx) {
    Log().log("do_main: cmd preldpara");
    // The host's record learns which file the flash layout came from.
    return PreLoadConstPara(ctx.cmdargs);
}

int cfgtoxml(CallCtx& ctx) {
    const auto& msg = ctx.tTopThreadMsg;
    msg.log("do_main: cmd cfgtoxml");
    ClearFailureNote();
    const auto args = LoadedCopy("cfgtoxml", msg);
    if (!args) return SharedDefs::ParameterError;
    args->LineId = ctx.LineIdArg();
    GetCopyFromCmdArgs(*args, ctx.cmdargs);
    args->xsdfile = Need(ctx.cmdargs.xsdfile, "xsdfile");
    args->xmlfile = Need(ctx.cmdargs.xmlfile, "xmlfile");
    // The conversion's result reaches the host: a missing key, schema or XML
    // file must not pass for success.
    const int ret = BurnCore::cfgtoxml(*args);
    if (ret != 0) {
        msg.logError(FailedText("cfgtoxml", ret));
        LogOfflineCause(msg, "cfgtoxml", ret);
    }
    return ret;
}

} // namespace BurnCore::Cmd
