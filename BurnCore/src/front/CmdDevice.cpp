// The device commands: each runs the per-line frame around one operation of
// the claimed line. What they differ in is the table of each group below:
// the fields they take from the host's record, their message name, how their
// catch-all reports a failure, and what they log on success.
#include "setup/ArgCopies.h"
#include "front/Commands.h"
#include "LoaderCalls/ReadBackName.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore::Cmd {

using SharedDefs::ParaArgs;

namespace {

int Run(CallCtx& ctx, const LineCmd& cmd, const PrepStep& prep, const LineOp& op,
        const PostStep& post = nullptr) {
    ctx.tTopThreadMsg.log("do_main: cmd " + ctx.cmd);
    return RunLineFrame(ctx, cmd, prep, op, post);
}

// Burn and connection commands: no success line. burn prints the failure and
// writes the finish line; burnag, query_agdld, rst2dldboot and detect tell
// an invalid value and a FatalError apart from other failures.
LineCmd BurnCmd() { return {.msgName = "burn", .trace = true, .unlockFinishLine = true}; }
LineCmd ThreeKinds(const char* name, bool trace, bool valueErrorLogged = false) {
    return {.msgName = name, .threeKinds = true, .trace = trace, .valueErrorLogged = valueErrorLogged};
}

// Memory, flash, storage and board commands: "<name> finish" on success.
LineCmd Finishing(const char* name, bool trace) {
    return {.msgName = name, .trace = trace, .finishText = std::string(name) + " finish"};
}

// Copies one address or length of the host's record onto the copy. The
// agent's fields are 32 bits wide: a value that does not fit is refused
// before anything is sent, rather than cut to another address.
int TakeWord(const CallCtx& ctx, const char* cmd, const std::optional<std::int64_t>& field, const char* name,
             std::optional<std::int64_t>& out) {
    const std::int64_t v = Need(field, name);
    if (v < 0 || v > 0xFFFFFFFFLL) {
        ctx.tTopThreadMsg.logError(SharedDefs::StrFormat("%s refused, %s %lld does not fit 32 bits", cmd, name,
                                                         static_cast<long long>(v)));
        ctx.tTopThreadMsg.logError(FailedText(cmd, SharedDefs::ParameterError));
        return SharedDefs::ParameterError;
    }
    out = v;
    return 0;
}

// memaddr and, when withLen, memlen.
int TakeMemRange(const CallCtx& ctx, const char* cmd, ParaArgs& a, bool withLen) {
    if (const int r = TakeWord(ctx, cmd, ctx.cmdargs.memaddr, "memaddr", a.memaddr)) return r;
    return withLen ? TakeWord(ctx, cmd, ctx.cmdargs.memlen, "memlen", a.memlen) : 0;
}

} // namespace

// ---- Burn and connection -------------------------------------------------

int burn(CallCtx& ctx) {
    return Run(ctx, BurnCmd(), nullptr, [](FlashLineApi& l, ParaArgs& a) { return l.Burn(a); });
}

int burnone(CallCtx& ctx) {
    return Run(
        ctx, {.msgName = "burn"},
        [&](ParaArgs& a) {
            a.imgtype = Need(ctx.cmdargs.imgtype, "imgtype");
            return 0;
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.BurnOne(a); });
}

int burnag(CallCtx& ctx) {
    return Run(ctx, ThreeKinds("burn", true), nullptr, [](FlashLineApi& l, ParaArgs& a) { return l.BurnAg(a); });
}

int query_agdld(CallCtx& ctx) {
    return Run(
        ctx, ThreeKinds("query_agdld", true),
        [&](ParaArgs& a) {
            if (!ctx.cmdargs.tQueryAgDld) {
                ctx.tTopThreadMsg.logError(FailedText("query_agdld", SharedDefs::ParameterError));
                return SharedDefs::ParameterError;
            }
            a.tQueryAgDld = ctx.cmdargs.tQueryAgDld;
            return 0;
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.DoQueryAgDld(a, *a.tQueryAgDld); });
}

int rst2dldboot(CallCtx& ctx) {
    return Run(
        ctx, ThreeKinds("rst2dldboot", true),
        [&](ParaArgs&) {
            if (!ctx.cmdargs.tRst2DldInfo) {
                ctx.tTopThreadMsg.logError(
                    SharedDefs::StrFormat("rst2dldboot failed, tRst2DldInfo not exist, ret=0x%08x",
                                          static_cast<unsigned>(SharedDefs::ParameterError)));
                return SharedDefs::ParameterError;
            }
            return 0; // the record reaches the copy with the per-call fields
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.DoRst2DldBootProc(a); });
}

int detect(CallCtx& ctx) {
    return Run(ctx, ThreeKinds("detect", false, true), nullptr,
               [](FlashLineApi& l, ParaArgs& a) { return l.IdleSyncDetect(a); });
}

// ---- Memory, flash and external storage ----------------------------------

int memread(CallCtx& ctx) {
    const auto& c = ctx.cmdargs;
    return Run(
        ctx, Finishing("memread", false),
        [&](ParaArgs& a) {
            if (const int r = TakeMemRange(ctx, "memread", a, true)) return r;
            a.memrbf = Need(c.memrbf, "memrbf");
            if (c.flhstep64k) a.flhstep64k = *c.flhstep64k;
            return 0;
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.MemRead(a); });
}

int memwrite(CallCtx& ctx) {
    const auto& c = ctx.cmdargs;
    return Run(
        ctx, Finishing("memwrite", false),
        [&](ParaArgs& a) {
            if (const int r = TakeMemRange(ctx, "memwrite", a, false)) return r;
            a.wrdata = Need(c.wrdata, "wrdata");
            a.memwrf = Need(c.memwrf, "memwrf");
            return 0;
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.MemWrite(a); });
}

int extstor_read(CallCtx& ctx) {
    const auto& c = ctx.cmdargs;
    return Run(
        ctx, Finishing("extstor_read", true),
        [&](ParaArgs& a) {
            if (c.ext_stor_name) a.ext_stor_name = *c.ext_stor_name;
            if (const int r = TakeMemRange(ctx, "extstor_read", a, true)) return r;
            a.memrbf = Need(c.memrbf, "memrbf");
            return 0;
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.ExtStorRead(a); });
}

int extstor_erase(CallCtx& ctx) {
    const auto& c = ctx.cmdargs;
    return Run(
        ctx, Finishing("extstor_erase", true),
        [&](ParaArgs& a) {
            if (c.ext_stor_name) a.ext_stor_name = *c.ext_stor_name;
            return TakeMemRange(ctx, "extstor_erase", a, true);
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.ExtFlhErase(a); });
}

int flasherase(CallCtx& ctx) {
    return Run(
        ctx, Finishing("flasherase", false), [&](ParaArgs& a) { return TakeMemRange(ctx, "flasherase", a, true); },
        [](FlashLineApi& l, ParaArgs& a) { return l.FlashErase(a); });
}

// ---- Board control -------------------------------------------------------

int turn_blsecdld(CallCtx& ctx) {
    const auto& c = ctx.cmdargs;
    return Run(
        ctx, Finishing("turn_blsecdld", true),
        [&](ParaArgs& a) {
            a.turn_blsecdld_cfg_or_test = Need(c.turn_blsecdld_cfg_or_test, "turn_blsecdld_cfg_or_test");
            a.turn_blsecdld_limit_incult = Need(c.turn_blsecdld_limit_incult, "turn_blsecdld_limit_incult");
            a.test_bl_secdld_type = Need(c.test_bl_secdld_type, "test_bl_secdld_type");
            a.test_bl_secdld_delay = Need(c.test_bl_secdld_delay, "test_bl_secdld_delay");
            return 0;
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.TurnSecDld(a); });
}

int sysreset(CallCtx& ctx) {
    return Run(ctx, Finishing("sysreset", false), nullptr,
               [](FlashLineApi& l, ParaArgs& a) { return l.SysReset(a); });
}

int termode(CallCtx& ctx) {
    return Run(
        ctx, Finishing("termode", false), nullptr, [](FlashLineApi& l, ParaArgs& a) { return l.SetTermMode(a); },
        [&](ParaArgs& a) { GetCopyFrTermMdCmdArgs(a, ctx.cmdargs); });
}

int runtmcfg(CallCtx& ctx) {
    return Run(ctx, Finishing("runtmcfg", true), nullptr,
               [](FlashLineApi& l, ParaArgs& a) { return l.ExecRunTmCfg(a); });
}

int flash_uuid_rd(CallCtx& ctx) {
    return Run(
        ctx, Finishing("flash_uuid_rd", true),
        [&](ParaArgs& a) {
            a.uuidrbf = Need(ctx.cmdargs.uuidrbf, "uuidrbf");
            return 0;
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.FlashUUIDRd(a); });
}

// ---- eFuse ---------------------------------------------------------------

int efuseread(CallCtx& ctx) {
    return Run(
        ctx, {.msgName = "efuseread"},
        [&](ParaArgs& a) {
            a.efuserbf = Need(ctx.cmdargs.efuserbf, "efuserbf");
            // A read-back file without a folder to go to is refused before the
            // line is claimed and the board connected.
            const std::string name = LoaderCalls::EFuseRbfName(a);
            if (const std::string problem = LoaderCalls::ReadBackFolderProblem(name); !problem.empty()) {
                ctx.tTopThreadMsg.logError("efuseread efuserbf(" + name + ") refused, " + problem);
                SharedDefs::NoteFileCause(SharedDefs::FileCause::ReadBack,
                                          "read-back file " + name + " cannot be written: " + problem);
                return SharedDefs::FileNotExistErr;
            }
            return 0;
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.EfuseRead(a); });
}

int efuseburn(CallCtx& ctx) {
    return Run(
        ctx, {.msgName = "efuseburn"},
        [&](ParaArgs& a) {
            a.efusebin = Need(ctx.cmdargs.efusebin, "efusebin");
            return 0;
        },
        [](FlashLineApi& l, ParaArgs& a) { return l.EfuseBurn(a); });
}

} // namespace BurnCore::Cmd
