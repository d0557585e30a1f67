// The whole-set and single image-type burns and the single operations on a
// recording line: the connect phase, where each failure leaves the port,
// the device-loss decision and the closing error line.
#include <cerrno>

#include <gtest/gtest.h>

#include "FakeFlowLine.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "TestSupport/Logging.h"
#include "flows/Flows.h"
#include "flows/SingleOps.h"
#include "front/FailureNote.h"
#include "BurnCore/UserBreak.h"
#include "SharedDefs/UserBreak.h"

using namespace BurnCore;
using namespace BurnCore::Flows;
using namespace FlowsTest;
using Strings = std::vector<std::string>;

namespace {

class LineFlows : public FlowTest {
protected:
    // The closing line the flow left for the command frame.
    static std::string LastError() { return BurnCore::TakeFailureNote().value_or(""); }
};

} // namespace

// Each case makes one connect step return a failure code, looked up by the recorded call name, and
// checks three things: the code Burn passes back, whether the port is left open, and the step
// named in the failure note. Only the boot detection failure leaves the port open. For example,
// the "detection" case has BootSyncDetSelProc answer 0x1031, so Burn returns 0x1031 and portOpen
// is still true afterwards.
TEST_F(LineFlows, BurnConnectFailuresLeaveThePortAsEachStepSays) {
    struct Case {
        const char* name;
        // Maps a recorded call name to the value the fake returns for it. The argument is part of
        // the name, so "TryAgDldOrSync(0)" and "TryAgDldOrSync(1)" are separate entries.
        std::map<std::string, int> codes;
        int result;
        bool portOpen;
        const char* step;
    };
    // The negotiation case also has ChkSecDldCfgSup and ChkDldCtxNegoPend answer 1, so the flow
    // reaches Nego and its 0x10DF comes back as the burn's result.
    const Case cases[] = {
        {"reset", {{"FlashOpResetBoard", 0x1030}}, 0x1030, false, "board reset"},
        {"open", {{"OpenSer", SharedDefs::ComOpenFailErr}}, SharedDefs::ComOpenFailErr, false, "port open"},
        {"detection", {{"BootSyncDetSelProc", 0x1031}}, 0x1031, true, "boot detection"},
        {"agent download", {{"TryAgDldOrSync(0)", 0x1003}}, 0x1003, false, "agent download"},
        {"loader sync", {{"TryAgDldOrSync(1)", 0x1011}}, 0x1011, false, "loader sync"},
        {"secure configuration", {{"LoadSecDldCfg", 0x3000}}, 0x3000, false, "secure configuration"},
        {"negotiation", {{"ChkSecDldCfgSup", 1}, {"ChkDldCtxNegoPend", 1}, {"Nego", 0x10DF}}, 0x10DF, false,
         "secure negotiation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.codes = c.codes;
        // Set to false before each run, so a port the previous case left open cannot satisfy a
        // case that expects it closed.
        line.portOpen = false;
        // Cleared so each case's "Burn OK!" check sees only the log of its own run.
        cap.clear();
        EXPECT_EQ(Burn(line, args), c.result);
        EXPECT_EQ(line.portOpen, c.portOpen);
        EXPECT_FALSE(cap.Contains("Burn OK!"));
        // The last line names the line, the port, the step and the code.
        EXPECT_NE(LastError().find(std::string("burn failed: line 0, port /dev/fake0, step ") + c.step),
                  std::string::npos)
            << LastError();
    }
}

TEST_F(LineFlows, BurnRunsTheConnectStepsInOrderAndEndsClosedWithBurnOk) {
    // Setting all three skip flags leaves no image to burn, so the recorded calls are the connect
    // steps and the close.
    args.blskip = args.bl2skip = args.sysskip = 1;
    ASSERT_EQ(Burn(line, args), 0);
    // Only keeps the recorded calls whose names start with one of the given prefixes, in call
    // order. For example, "TryAg" keeps both TryAgDldOrSync calls and "FlashOp" keeps
    // FlashOpResetBoard.
    EXPECT_EQ(line.Only({"ReCfg", "LineOpSnap", "FlashOp", "OpenSer", "BootSync", "SetTrace", "TryAg", "LoadSec",
                         "GetAgDownloadStatus", "CloseSer"}),
              (Strings{"ReCfgPortByCli", "LineOpSnap(burn)", "FlashOpResetBoard", "OpenSer", "BootSyncDetSelProc",
                       "SetTraceInfo", "TryAgDldOrSync(0)", "TryAgDldOrSync(1)", "LoadSecDldCfg",
                       "GetAgDownloadStatus", "CloseSer"}));
    EXPECT_FALSE(line.portOpen);
    // Success is reported by the very last captured line, not just by some line.
    EXPECT_EQ(cap.lines().back().text, "[Thread0]    Burn OK!");

    // Detection answering 1: the loader sync only.
    line.calls.clear();
    // When detection answers 1, the agent download TryAgDldOrSync(0) is left out and only the
    // loader sync runs, yet the burn still returns 0.
    line.codes = {{"BootSyncDetSelProc", 1}};
    ASSERT_EQ(Burn(line, args), 0);
    EXPECT_EQ(line.Only({"TryAg"}), (Strings{"TryAgDldOrSync(1)"}));
}

TEST_F(LineFlows, BurnRefusesBeforeTouchingTheBoard) {
    struct Case {
        const char* name;
        // In the same order as the args fields set below: LineId, blskip, forbid_burn_imgbl1,
        // bl2skip, bootloader2_support.
        std::int64_t lineId, blskip, forbid, bl2skip, sup;
        int result;
        const char* error;
    };
    const Case cases[] = {
        {"line without a port", 1, 1, 0, 1, 1, SharedDefs::LineNoNumError, "Burn Failed(0x2002)"},
        {"bootloader forbidden", 0, 0, 1, 0, 0, SharedDefs::ForbidBurnBl1ImgErr,
         "Burn failed(0x10c0), forbid_burn_imgbl1 1"},
        {"no second bootloader", 0, 1, 1, 0, 0, SharedDefs::ParameterError, "Burn failed(0x2), bootld2 not support"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.calls.clear();
        cap.clear();
        args.LineId = c.lineId;
        args.blskip = c.blskip;
        args.forbid_burn_imgbl1 = c.forbid;
        args.bl2skip = c.bl2skip;
        args.bootloader2_support = c.sup;
        EXPECT_EQ(Burn(line, args), c.result);
        EXPECT_TRUE(cap.Contains(c.error));
        EXPECT_TRUE(line.Only({"LineOpSnap", "FlashOp", "OpenSer"}).empty());
    }
}

// The image phase fails at the burn status query, and the port is then closed only if it is still
// present and the device is not judged lost. A download-manager error of EIO, a line exception
// with a recorded error, or a thrown port failure with ENXIO each leave it open. The same failures
// with EINVAL or with no recorded error close it. The expected messages differ in form: a thrown
// failure logs "Burn Failed Close" without the semicolon.
TEST_F(LineFlows, AFailedImagePhaseClosesOnlyAPortThatIsStillThere) {
    struct Case {
        const char* name;
        int code;       // of the burn status query (0: the query throws)
        int thrownErrno; // errno of a thrown port failure
        int dldLastErr;
        bool present;
        bool closed;
        const char* line;
    };
    const Case cases[] = {
        {"plain failure", 0x99, 0, 0, true, true, "Burn Failed; Close(/dev/fake0)"},
        {"port gone", 0x99, 0, 0, false, false, "Burn Failed; Not Close(/dev/fake0)"},
        {"device lost per download manager", 0x99, 0, EIO, true, false, "Burn Failed; Not Close(/dev/fake0)"},
        {"line exception with a recorded error", SharedDefs::LineExceptError, 0, 22, true, false,
         "Burn Failed; Not Close(/dev/fake0)"},
        {"line exception without one", SharedDefs::LineExceptError, 0, 0, true, true, "Burn Failed; Close(/dev/fake0)"},
        {"port failure thrown, device gone", 0, ENXIO, 0, true, false, "Burn Failed Not Close(/dev/fake0)"},
        {"port failure thrown, other errno", 0, EINVAL, 0, true, true, "Burn Failed Close(/dev/fake0)"},
    };
    // With both bootloaders skipped, the system image still burns, so the flow reaches
    // GetBurnStat.
    args.blskip = args.bl2skip = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.calls.clear();
        cap.clear();
        line.codes = {{"GetBurnStat", c.code}};
        line.throws.clear();
        // A code of 0 chooses the throwing form: GetBurnStat throws a SerialPortError that carries
        // the case's errno instead of returning a code.
        if (c.code == 0) {
            const int err = c.thrownErrno;
            line.throws["GetBurnStat"] = [err] { throw SharedDefs::SerialPortError("gone", err); };
        }
        line.dldLastErr = c.dldLastErr;
        line.portPresent = c.present;
        // A thrown port failure comes back as LineExceptError. So in the ENXIO and EINVAL cases
        // the expected result is LineExceptError, not 0.
        const int want = c.code ? c.code : SharedDefs::LineExceptError;
        EXPECT_EQ(Burn(line, args), want);
        EXPECT_EQ(line.portOpen, !c.closed);
        EXPECT_TRUE(cap.Contains(c.line)) << cap.Text();
        EXPECT_FALSE(cap.Contains("Burn OK!"));
        EXPECT_NE(LastError().find("step image phase"), std::string::npos);
    }
}

// The closing line keeps the first cause. A burn whose image phase failed
// (the board stopped answering) keeps that code and its hint when the stop
// comes while it closes the port; one that took the stop before it failed
// failed by the stop, whatever its step then answered.
TEST_F(LineFlows, AFailureDecidedBeforeTheStopKeepsItsCode) {
    // A stop asked and taken at this call, as a wait of the call would take it.
    const auto stopHere = [] {
        // Requests a stop, then takes it at once through CheckUserBreak. The UserBreak it throws
        // is caught here, so nothing is thrown out of the fake call.
        BurnCore::RequestUserBreak();
        try {
            SharedDefs::CheckUserBreak();
        } catch (const SharedDefs::UserBreak&) {
        }
    };
    // stopAt names the fake call where the stop is taken. result is what StoppedResult makes of
    // Burn's return, and says is text the closing note must contain.
    const struct {
        const char* stopAt;
        int result;
        const char* says;
    } cases[] = {
        {"CloseSer", SharedDefs::UartReadWriteTimeOutErr,
         "ret=0x9e (uart read or write timeout); the board stopped answering"},
        {"GetBurnStat", SharedDefs::DownloadBreakError, "ret=0x99 (download break); the run was broken off"},
    };
    args.blskip = args.bl2skip = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAt);
        // The stop state and the failure note are reset for each case, so a stop taken in one case
        // cannot decide the next.
        SharedDefs::ResetUserBreak();
        BurnCore::ClearFailureNote();
        line.calls.clear();
        // GetBurnStat answers the timeout in both cases. Only the place where the stop lands
        // differs: at CloseSer it comes after the failure and keeps 0x9e, while at GetBurnStat it
        // comes first and gives 0x99.
        line.codes = {{"GetBurnStat", SharedDefs::UartReadWriteTimeOutErr}};
        line.throws = {{c.stopAt, stopHere}};
        const int ret = Burn(line, args);
        EXPECT_EQ(BurnCore::StoppedResult(ret), c.result);
        const std::string closing = LastError();
        EXPECT_NE(closing.find(c.says), std::string::npos) << closing;
        EXPECT_EQ(line.Only({"CloseSer"}), Strings{"CloseSer"}) << "the port is closed either way";
    }
    // Cleared again after the loop, so no pending stop or note carries over into later tests.
    SharedDefs::ResetUserBreak();
    BurnCore::ClearFailureNote();
}

// Each case calls BurnOne for one image type and must end, skipped or refused, before any reset or
// port open. Skipping the bootloader wins over forbidding it. A sysskip of 2 still skips, and a
// skipped image with a record gets DLDStatInit and SetDLDSkip. A bootld2 without support returns
// UnknownImageError, logged as 0x98.
TEST_F(LineFlows, BurnOneChecksAndSkipsBeforeAnyDeviceContact) {
    struct Case {
        const char* type;
        // In the same order as the args fields set below, with sup standing for
        // bootloader2_support and forbid for forbid_burn_imgbl1.
        std::int64_t blskip, sysskip, cp_sysskip, bl2skip, sup, forbid;
        int result;
        const char* line;
        Strings device;
    };
    const Case cases[] = {
        {"bootloader", 1, 0, 0, 0, 1, 1, 0, "TryDownload skip", {"DLDStatInit(bootloader)", "SetDLDSkip(bootloader)"}},
        {"bootloader", 0, 0, 0, 0, 1, 1, SharedDefs::ForbidBurnBl1ImgErr,
         "TryDownload bl failed(0x10c0), forbid_burn_imgbl1 1", {}},
        {"bootld2", 0, 0, 0, 1, 0, 0, SharedDefs::UnknownImageError, "Burn Failed(0x98), bootloader2 not support", {}},
        {"bootld2", 0, 0, 0, 1, 1, 0, 0, "TryDownload skip", {"DLDStatInit(bootld2)", "SetDLDSkip(bootld2)"}},
        {"system", 0, 2, 0, 0, 1, 0, 0, "TryDownload skip", {"DLDStatInit(system)", "SetDLDSkip(system)"}},
        // Skipped without a record (no file configured): nothing to mark.
        {"cp_system", 0, 0, 1, 0, 1, 0, 0, "TryDownload skip:headpath=, bodypath=", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        line.calls.clear();
        cap.clear();
        args.imgtype = c.type;
        args.blskip = c.blskip;
        args.sysskip = c.sysskip;
        args.cp_sysskip = c.cp_sysskip;
        args.bl2skip = c.bl2skip;
        args.bootloader2_support = c.sup;
        args.forbid_burn_imgbl1 = c.forbid;
        EXPECT_EQ(BurnOne(line, args), c.result);
        EXPECT_TRUE(cap.Contains(c.line)) << cap.Text();
        // device lists the expected DLDStatInit and SetDLD calls. Empty means the image left no
        // download record at all.
        EXPECT_EQ(line.Only({"DLDStatInit", "SetDLD"}), c.device);
        EXPECT_TRUE(line.Only({"FlashOp", "OpenSer"}).empty());
        EXPECT_FALSE(cap.Contains("Burn OK!"));
    }
}

TEST_F(LineFlows, BurnOneBurnsOneImageAndClosesAfterAFailedReset) {
    args.imgtype = "system";
    ASSERT_EQ(BurnOne(line, args), 0);
    EXPECT_EQ(cap.lines().back().text, "[Thread0]    Burn OK!");
    EXPECT_FALSE(line.portOpen);

    line.calls.clear();
    // A reset failing with 0x1030 ends the burn with that code, and CloseSer is still recorded
    // once.
    line.codes = {{"FlashOpResetBoard", 0x1030}};
    EXPECT_EQ(BurnOne(line, args), 0x1030);
    EXPECT_EQ(line.Only({"CloseSer"}), (Strings{"CloseSer"}));

    // An unknown type is refused before the connect.
    line.calls.clear();
    line.codes.clear();
    args.imgtype = "nosuch";
    // The type name is checked before the connect, so neither FlashOp nor OpenSer is recorded.
    EXPECT_EQ(BurnOne(line, args), SharedDefs::UnknownImageError);
    EXPECT_TRUE(cap.Contains("image check: no image of type \"nosuch\" is configured")) << cap.Text();
    EXPECT_TRUE(line.Only({"FlashOp", "OpenSer"}).empty());

    // A bootloader with the patch package counts its sizes twice.
    line.calls.clear();
    args.imgtype = "bootloader";
    args.gpppkg = 1;
    ASSERT_EQ(BurnOne(line, args), 0);
    // Two snapshots are taken, both tagged burnone.
    EXPECT_EQ(line.Only({"LineOpSnap"}), (Strings{"LineOpSnap(burnone)", "LineOpSnap(burnone)"}));
}

TEST_F(LineFlows, SingleOperationsCloseAsTheirProcedureSays) {
    auto ok = [] { return 0; };
    auto fails = [] { return 0x82; };
    // Throws a SerialPortError with EIO to stand for a port that breaks during the loader call.
    auto raises = []() -> int { throw SharedDefs::SerialPortError("gone", EIO); };
    struct Case {
        const char* name;
        std::function<int()> run;
        int result;
        bool portOpen;
        const char* line;
    };
    // The cases run one after another on the same line, and portOpen is not reset between them.
    // PlainLoaderCall leaves the port open whether it succeeds or fails. GuardedLoaderCall closes
    // it on failure or exception, and an exception becomes LineExceptError with the text given in
    // its last argument.
    const Case cases[] = {
        {"plain, ok", [&] { return PlainLoaderCall(line, args, "MemRead", ok); }, 0, true, nullptr},
        {"plain, fails", [&] { return PlainLoaderCall(line, args, "MemRead", fails); }, 0x82, true,
         "MemRead failed: line 0, port COM1, step MemRead, ret=0x82"},
        {"guarded, fails", [&] { return GuardedLoaderCall(line, args, "FlashErase", fails, {"FlashErase except", false}); },
         0x82, false, nullptr},
        {"guarded, raises",
         [&] { return GuardedLoaderCall(line, args, "FlashErase", raises, {"FlashErase except", false}); },
         SharedDefs::LineExceptError, false, "FlashErase except"},
        {"uuid, raises", [&] { return FlashUUIDRd(line, args, raises); }, SharedDefs::LineExceptError, false,
         "FlashUUIDRd except"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cap.clear();
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(line.portOpen, c.portOpen);
        const std::string closing = LastError();
        // The expected text may be in the captured log or in the failure note, so either one
        // passes. A null entry skips the check.
        if (c.line) {
            EXPECT_TRUE(cap.Contains(c.line) || closing.find(c.line) != std::string::npos) << cap.Text();
        }
    }

    // A failed connect: its code, no loader call.
    line.codes = {{"TryConnect", 0x1011}};
    bool called = false;
    EXPECT_EQ(GuardedLoaderCall(line, args, "FlashErase", [&] { called = true; return 0; }, {"x", false}), 0x1011);
    EXPECT_FALSE(called);
    EXPECT_NE(LastError().find("step connect"), std::string::npos);
}

// The loader lambda never must not run in the refused cases. TurnSecDld without secure download
// configured returns ParameterError and leaves the port open. With secure mode reported and
// turn_blsecdld_limit_incult set to 1, it returns LPCTurnSecDldNotAllow. With the limit at 0, the
// loader runs and the port is closed.
TEST_F(LineFlows, BoardControlRefusals) {
    auto never = []() -> int { ADD_FAILURE() << "loader called"; return 0; };
    // Secure switch without secure download configured: refused, port open.
    EXPECT_EQ(TurnSecDld(line, args, never), SharedDefs::ParameterError);
    EXPECT_TRUE(line.portOpen);
    line.codes = {{"ChkSecDldCfgSup", 1}, {"ChkLastNegoRspSecMd", 1}};
    args.turn_blsecdld_limit_incult = 1;
    EXPECT_EQ(TurnSecDld(line, args, never), SharedDefs::LPCTurnSecDldNotAllow);
    args.turn_blsecdld_limit_incult = 0;
    EXPECT_EQ(TurnSecDld(line, args, [] { return 0; }), 0);
    EXPECT_FALSE(line.portOpen);

    // A system reset needs a running agent unless given on the command line
    // (cli_flag 1; any other value counts as not given), and clears the
    // line's status whatever the reset answered.
    line.calls.clear();
    // agStatus 0 means no agent is running, so the reset is refused with AgNotSyncInvRstErr before
    // any TryConnect. The loop shows that cli_flag 2 is refused just like 0.
    line.agStatus = 0;
    for (const std::int64_t notCli : {0, 2}) {
        args.cli_flag = notCli;
        EXPECT_EQ(SysReset(line, args, never), SharedDefs::AgNotSyncInvRstErr) << notCli;
        EXPECT_TRUE(line.Only({"TryConnect"}).empty()) << notCli;
    }
    args.cli_flag = 1;
    // With cli_flag 1, the loader's 0x81 is returned as it is, and the status clearing calls are
    // still recorded after it.
    EXPECT_EQ(SysReset(line, args, [] { return 0x81; }), 0x81);
    EXPECT_EQ(line.Only({"TryConnect", "SetBoardStatusNotReset", "UpdateStatAfterReset"}),
              (Strings{"TryConnect", "SetBoardStatusNotReset", "UpdateStatAfterReset"}));

    // Run-time configuration not enabled: nothing connected.
    line.calls.clear();
    // The first lambda reports through its bool& whether run-time configuration is enabled. When
    // it is false, ExecRunTmCfg returns 0 without a single recorded call, and the second lambda is
    // never called.
    EXPECT_EQ(ExecRunTmCfg(line, args, [](bool& en) { en = false; return 0; }, never), 0);
    EXPECT_TRUE(line.calls.empty());
}

TEST_F(LineFlows, ChipIdAndDeviceVersionReachTheWrapCallRecord) {
    args.tWrapCallCtx = std::make_shared<SharedDefs::WrapCallCtxClass>();
    line.chipId = {0x01, 0x02, 0x03};
    // The fake's chipId bytes end up unchanged as the response bytes of the wrap-call context, and
    // the port is closed afterwards.
    ASSERT_EQ(FetchChipID(line, args), 0);
    EXPECT_EQ(args.tWrapCallCtx->GetCallRspBytes(), (SharedDefs::HostBytes{0x01, 0x02, 0x03}));
    EXPECT_FALSE(line.portOpen);

    // A fresh context, so the empty check after the failed version fetch shows that nothing was
    // written, rather than something left from the chip ID.
    args.tWrapCallCtx = std::make_shared<SharedDefs::WrapCallCtxClass>();
    line.codes = {{"MiscFetch(2)", SharedDefs::RspDataLenErr}};
    EXPECT_EQ(FetchFbDevVer(line, args), SharedDefs::RspDataLenErr);
    EXPECT_TRUE(args.tWrapCallCtx->GetCallRspBytes().empty());
    EXPECT_FALSE(line.portOpen);

    line.codes = {{"MiscFetch(1)", SharedDefs::RspDataLenErr}};
    // RspDataLenErr shows as 0xa0 in the FetchChipID failure line.
    EXPECT_EQ(FetchChipID(line, args), SharedDefs::RspDataLenErr);
    EXPECT_TRUE(cap.Contains("FetchChipID fail, ret=0xa0"));

    // Answers are stored as UTF-8; the latest wins.
    UpdateWrapCallRsp(line, args, "first");
    UpdateWrapCallRsp(line, args, "zwölf");
    // Six bytes, because "ö" takes two bytes in UTF-8. The five bytes of "first" were replaced,
    // not added to.
    EXPECT_EQ(args.tWrapCallCtx->GetCallRspBytes().size(), 6u);
    args.tWrapCallCtx.reset();
    // Without a context, the call only logs the "unlegal" line.
    UpdateWrapCallRsp(line, args, "x");
    EXPECT_TRUE(cap.Contains("UpdateWrapCallRsp: attr tWrapCallCtx unlegal"));
}
