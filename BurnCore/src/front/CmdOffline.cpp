// The offline tool commands (keys, key as C source, image headers, eFuse
// image) and the eFuse dump: files only, no line claimed, no board touched.
#include <cstdio>
#include <filesystem>

#include "front/EfuseDump.h"
#include "front/OfflineTools.h"
#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "front/Commands.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore::Cmd {

using SharedDefs::ParaArgs;

int genkey(CallCtx& ctx) {
    auto& log = Log();
    log.log("do_main: cmd genkey");
    ClearFailureNote();
    const auto args = LoadedCopy("genkey", log);
    if (!args) return SharedDefs::ParameterError;
    const auto& c = ctx.cmdargs;
    if (args->use_key_union == 1) {
        args->gkeyfile = Need(c.privkeyfile, "privkeyfile");
    } else {
        args->gpubkeyfile = Need(c.pubkeyfile, "pubkeyfile");
        args->gprivkeyfile = Need(c.privkeyfile, "privkeyfile");
    }
    const int ret = BurnCore::genkey(*args);
    if (ret != 0) {
        log.logError(FailedText("genkey", ret));
        LogOfflineCause(log, "genkey", ret);
    }
    return ret;
}

int genkeycsrc(CallCtx& ctx) {
    Log().log("do_main: cmd genkeycsrc");
    ClearFailureNote();
    const auto args = LoadedCopy("genkeycsrc", Log());
    if (!args) return SharedDefs::ParameterError;
    args->LineId = ctx.LineIdArg();
    GetCopyFromCmdArgs(*args, ctx.cmdargs);
    args->input = Need(ctx.cmdargs.input, "input");
    args->output = Need(ctx.cmdargs.output, "output");
    const int ret = BurnCore::genkeycsrc(*args);
    if (ret != 0) {
        std::printf("%s\n", FailedText("genkeycsrc", ret).c_str());
        std::fflush(stdout);
        LogOfflineCause(Log(), "genkeycsrc", ret);
    }
    return ret;
}

int genimghd(CallCtx& ctx) {
    Log().log("do_main: cmd genimghd");
    ClearFailureNote();
    const auto args = LoadedCopy("genimghd", Log());
    if (!args) return SharedDefs::ParameterError;
    args->imgtype = Need(ctx.cmdargs.imgtype, "imgtype");
    GetCopyFromCmdArgs(*args, ctx.cmdargs);
    const int ret = BurnCore::genimghd(*args);
    if (ret != 0) {
        Log().logError(FailedText("genimghd", ret));
        LogOfflineCause(Log(), "genimghd", ret);
    }
    return ret;
}

int otpbuilder(CallCtx& ctx) {
    Log().log("do_main: cmd otpbuilder");
    ClearFailureNote();
    // Only the three file names: the generator sees no loaded parameters.
    ParaArgs args;
    args.xsdfile = Need(ctx.cmdargs.xsdfile, "xsdfile");
    args.xmlfile = Need(ctx.cmdargs.xmlfile, "xmlfile");
    args.outfile = Need(ctx.cmdargs.outfile, "outfile");
    // Only so that the configuration in use is never the output.
    args.cfgfile = ToolState::Instance().Config()->GetTopCfgFile();
    const int ret = BurnCore::otpbuilder(args);
    if (ret != 0) {
        Log().logError(FailedText("otpbuilder", ret));
        LogOfflineCause(Log(), "otpbuilder", ret);
    }
    return ret;
}

int efusedump(CallCtx& ctx) {
    Log().log("do_main: cmd efusedump");
    // The dump reads a file and logs it: it needs neither the loaded
    // parameters nor a line, so it makes none.
    ParaArgs args;
    args.efusebin = Need(ctx.cmdargs.efusebin, "efusebin");
    args.LineId = ctx.LineIdArg();
    const int ret = EfuseDumpFile(args);
    if (ret != 0) Log().logError(FailedText("efusedump", ret));
    return ret;
}

} // namespace BurnCore::Cmd
