// The per-line command frame shared by every device command, and the small
// helpers of the per-call state.
#include <cstdio>

#include "setup/ArgCopies.h"
#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "front/CallFrame.h"
#include "front/FailureNote.h"
#include "Journal/ExceptionHook.h"
#include "LoaderCalls/LpcConsts.h"
#include "SetupArgs/LineConfig.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/SerialPort.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace BurnCore {

using SharedDefs::StrFormat;

CallCtx::CallCtx(std::string cmd_, SharedDefs::CmdArgs& cmdargs_)
    : cmd(std::move(cmd_)), cmdargs(cmdargs_), tTopThreadMsg(ModName, cmdargs_.lineid.value_or(NoLineId)),
      tProductLine(ToolState::Instance().ProductLine()) {}

std::string FailedText(const std::string& name, int ret) {
    return StrFormat("%s failed, ret=0x%08x", name.c_str(), static_cast<unsigned>(ret));
}

std::string ExceptText(const std::string& name, int ret) {
    return StrFormat("%s except, ret=0x%08x", name.c_str(), static_cast<unsigned>(ret));
}

void PrintFailure(std::exception_ptr failure) {
    std::fprintf(stderr, "%s\n", Journal::DescribeException(failure).c_str());
    std::fflush(stderr);
}

bool LineIdOutOfRange(std::int64_t lineid, const SharedDefs::ParaArgs& args) {
    if (lineid < 0) return true;
    if (!args.lineconfig || !args.lineconfig->linenum) return true;
    return lineid >= *args.lineconfig->linenum;
}

LineClaim::LineClaim(ProductLineApi& productLine, FlashLineApi& line, SharedDefs::ParaArgs& args,
                     ImageListsPtr images)
    : pl(productLine), tLine(line), args(args) {
    tLine.SetCmdImages(std::move(images));
}

LineClaim::~LineClaim() {
    tLine.SetCmdImages(nullptr);
    for (const auto* port : {&args.ser, &args.snd_ass_ser}) {
        try {
            if (*port && (*port)->IsOpen()) (*port)->Close();
        } catch (...) {
            // A port that fails to close is closed with its object.
        }
    }
    // The command lets its port go before the line is free for the next.
    args.ser_hold.reset();
    try {
        pl.UnLockLine(tLine);
    } catch (...) {
        // The release absorbs its own failures; nothing may leave a destructor.
    }
}

namespace {

// An invalid value (the failure kind of number conversions): detect logs it,
// the others only print its text.
void ValueError(const LineCmd& cmd, const std::exception& e) {
    if (cmd.valueErrorLogged) {
        Log().logCritical(StrFormat("\n A value error occurred: %s", e.what()));
    } else {
        std::printf("%s\n", e.what());
        std::fflush(stdout);
    }
}

// The catch-all around the line operation: the result the command answers
// for a failure, with the lines and console output of its kind.
int FailureResult(const TopThreadMsg& msg, const LineCmd& cmd, std::exception_ptr failure) {
    const int ret = SharedDefs::LineExceptError;
    if (cmd.threeKinds) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::invalid_argument& e) {
            ValueError(cmd, e);
            return ret;
        } catch (const std::out_of_range& e) {
            ValueError(cmd, e);
            return ret;
        } catch (const FatalError& e) {
            Log().logCritical(StrFormat("\n A fatal error occurred: %s", e.what()));
            return ret;
        } catch (...) {
        }
    }
    msg.logError(ExceptText(cmd.msgName, ret));
    if (cmd.trace) PrintFailure(failure);
    return ret;
}

} // namespace

int CommandResult(int raw) {
    if (raw == 0) return 0;
    if (raw == LoaderCalls::NACK) return SharedDefs::LPCmdNackErr;
    return SharedDefs::AsFailureCode(raw, SharedDefs::DevResultNotCodeErr);
}

namespace {

// The port line lineid is configured with, or the one the command line names
// for it; "" when it has none.
std::string ConfiguredPort(std::int64_t lineid, const SharedDefs::ParaArgs& args) {
    if (const auto line = args.lineconfig ? args.lineconfig->FindLine(lineid) : nullptr) return line->port;
    if (args.cli_flag == 1 && args.cli_port) return *args.cli_port;
    return "";
}

// Why lineid is no line of the loaded configuration, for the closing line.
void LineNumberCause(std::int64_t lineid, const SharedDefs::ParaArgs& args) {
    const std::int64_t count = args.lineconfig && args.lineconfig->linenum ? *args.lineconfig->linenum : 0;
    const long long id = lineid;
    if (count <= 0) {
        SetFailureCause(StrFormat("line %lld: no lines are configured", id),
                        "set linenum and line_<n>_com under [config] in config.ini");
        return;
    }
    const long long last = count - 1;
    SetFailureCause(StrFormat("line %lld is not one of lines 0 to %lld, linenum = %lld", id, last, last + 1),
                    StrFormat("name a line from 0 to %lld with --lineid, or configure more under [config]", last));
}

// Ends the command: its closing line is its last line. An operation that
// failed without leaving one ends with the fallback's.
int Finish(const TopThreadMsg& msg, int ret, const std::optional<Ending>& fallback = std::nullopt) {
    auto note = TakeFailureNote();
    if (!note && ret != 0 && fallback) note = ClosingLine(*fallback);
    SetEndedWithNote(note && ret != 0);
    if (EndedWithNote()) msg.logError(*note);
    return ret;
}

} // namespace

int RunLineFrame(CallCtx& ctx, const LineCmd& cmd, const PrepStep& prep, const LineOp& op,
                 const PostStep& post) {
    const auto& msg = ctx.tTopThreadMsg;
    const std::int64_t lineid = ctx.LineIdArg();
    // A break asked for while no command ran is none of this one's concern,
    // nor is what an earlier command left for its closing line. One asked
    // since the command began stays: it ends the command below.
    SharedDefs::ResetUserBreak();
    SetEndedWithNote(false);
    ClearFailureNote();

    // A refusal before the operation: the step and the port as far as known.
    const auto refuse = [&](const char* step, int code, const std::string& port) {
        SetFailureNote(ClosingLine({ctx.cmd, lineid, port, step, code, code}));
        return Finish(msg, code);
    };

    // Before the first successful load there is nothing to work on.
    std::shared_ptr<SharedDefs::ParaArgs> copy;
    ImageListsPtr images;
    if (const int rc = GetDevCopyFromPLArgs(copy, &images)) {
        msg.logError(FailedText(cmd.msgName, rc));
        return refuse("parameters", rc, "");
    }
    SharedDefs::ParaArgs& args = *copy;
    args.LineId = lineid;
    if (prep) {
        if (const int refused = prep(args)) return refuse("arguments", refused, "");
    }
    GetCopyFromCmdArgs(args, ctx.cmdargs);
    if (post) post(args);

    if (LineIdOutOfRange(lineid, args)) {
        msg.logError(FailedText(cmd.msgName, SharedDefs::LineNoNumError));
        LineNumberCause(lineid, args);
        return refuse("line check", SharedDefs::LineNoNumError, "");
    }
    auto& pl = *ctx.tProductLine;
    const std::shared_ptr<FlashLineApi> tLine = pl.GetLineById(args.LineId);
    if (!tLine) {
        msg.logError(FailedText(cmd.msgName, SharedDefs::LineNotExistError));
        return refuse("line check", SharedDefs::LineNotExistError, ConfiguredPort(lineid, args));
    }
    // A stop that came as the command began ends it before it takes its line.
    if (SharedDefs::TakeUserBreak()) {
        msg.logError(FailedText(cmd.msgName, SharedDefs::DownloadBreakError));
        return refuse("start", SharedDefs::DownloadBreakError, ConfiguredPort(lineid, args));
    }
    if (pl.TryLockLine(*tLine) != 0) {
        msg.logError(FailedText(cmd.msgName, SharedDefs::LineBusyError));
        return refuse("line claim", SharedDefs::LineBusyError, ConfiguredPort(lineid, args));
    }

    int ret = 0;
    const char* step = cmd.msgName.c_str();
    {
        LineClaim claim(pl, *tLine, args, std::move(images));
        try {
            tLine->TakeBoardOf(args);
            ret = CommandResult(op(*tLine, args));
            if (ret != 0) {
                FailureDecided();
                msg.logError(FailedText(cmd.msgName, ret));
            } else if (!cmd.finishText.empty()) {
                msg.log(cmd.finishText);
            }
        } catch (...) {
            FailureDecided();
            step = "exception";
            ret = FailureResult(msg, cmd, std::current_exception());
        }
    }
    if (cmd.unlockFinishLine) msg.log("tProductLine.UnLockLine finish");
    ret = StoppedResult(ret);
    return Finish(msg, ret, Ending{ctx.cmd, lineid, ConfiguredPort(lineid, args), step, ret, ret});
}

} // namespace BurnCore
