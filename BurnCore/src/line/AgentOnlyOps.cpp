// The host's agent-only operations on a line: the agent status query, the
// reset-to-download-boot command on the assist port and the idle boot ROM
// sync test (the agent download alone is a connect plan, flows/LineConnect.cpp).
#include "Download/TraceSwitches.h"
#include "LoaderCalls/LpcTrace.h"
#include "SetupArgs/LineConfig.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "line/FlashOperation.h"

namespace BurnCore {

using SharedDefs::StrFormat;

// Reports only the agent status this line object last recorded; no port is touched.
int FlashOperation::DoQueryAgDld(SharedDefs::ParaArgs&, SharedDefs::QueryAgDldClass& tQueryAgDld) {
    tQueryAgDld.AgDownloadStatusVar = GetAgDownloadStatus();
    Log().log("DoQueryAgDld OK!");
    return 0;
}

// Builds a fresh assist port at snd_ass_port_baud, names it after the line's configured assist
// port, and lets a command-line assist port replace that name. Then it runs the
// reset-to-download-boot selection.
int FlashOperation::DoRst2DldBootProc(SharedDefs::ParaArgs& args) {
    auto& log = Log();
    args.snd_ass_ser = tLineControl.NewSer(args, args.snd_ass_port_baud);
    // No line configuration, or no entry for this LineId, gives LineNoNumError before any port is
    // named.
    const auto line = args.lineconfig ? args.lineconfig->FindLine(args.LineId) : nullptr;
    if (!line) {
        log.logError(StrFormat("line %lld has no port: line_%lld_com is not configured",
                               static_cast<long long>(args.LineId), static_cast<long long>(args.LineId)));
        log.logError(StrFormat("DoRst2DldBootProc Failed(0x%x)", SharedDefs::LineNoNumError));
        return SharedDefs::LineNoNumError;
    }
    args.snd_ass_ser->SetPortName(line->snd_ass_port);
    // The override applies only when cli_flag is 1 and the command-line name is non-empty and
    // differs, so the configured name otherwise stands.
    tLineControl.ReCfgSndAssPortByCli(args);
    if (const int ret = Rst2DldBootSelProc(args)) {
        log.logError("DoRst2DldBootProc Failed");
        log.logError(StrFormat("DoRst2DldBootProc Failed(0x%x)", ret));
        return ret;
    }
    log.log("DoRst2DldBootProc OK!");
    return 0;
}

int FlashOperation::IdleSyncDetect(SharedDefs::ParaArgs& args) {
    auto& log = Log();
    if (!PrepLineSer(args)) {
        log.logError(StrFormat("IdleSyncDetect Failed(0x%x)", SharedDefs::LineNoNumError));
        return SharedDefs::LineNoNumError;
    }
    // Applied after PrepLineSer, so a command-line port replaces the prepared one for the reset,
    // the open and the sync.
    tLineControl.ReCfgPortByCli(args);
    if (const int ret = FlashOpResetBoard(args, *args.ser, 1)) {
        log.logError(StrFormat("IdleSyncDetect Failed(0x%x)", ret));
        tLineControl.CloseSer(args);
        return ret;
    }
    // A failed open returns its code as is, with no error line of its own here.
    if (const int ret = tLineControl.OpenSer(args)) return ret;
    LoaderCalls::SetTraceInfo(args);
    Download::SetTraceInfo(args);
    // Marked not downloaded before the sync, so a later DownloadAgent on this line does not skip
    // the transfer.
    SetAgDownloadStatus(AgNotDownloadStatus);
    const int ret = DetectTrySync(args);
    if (ret != 0)
        log.logError(StrFormat("IdleSyncDetect failed(0x%x)", ret));
    else
        log.logError("IdleSyncDetect success");
    // Closed whether the sync succeeded or not.
    tLineControl.CloseSer(args);
    return ret;
}

} // namespace BurnCore
