// The connect sequence of a line, whole (TryConnect) and its middle step on
// its own (TryAgDldOrSync): agent download with the loader-sync fall-back,
// or the loader sync with an agent that already runs.
#include "Download/TraceSwitches.h"
#include "LoaderCalls/LpcTrace.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "line/FlashOperation.h"

namespace BurnCore {

using SharedDefs::StrFormat;

namespace {

// The re-sync tracking of one connect step: armed for the agent image that
// the step may download, ended with the step. Left armed, it would make the
// first image of the burn that follows the tracked one, and that image's
// failure would then show as a re-sync under way with no error value.
class ReSyncTracking {
public:
    explicit ReSyncTracking(Download::DLDManage& m) : mgr(m) { mgr.SetDLDSynDetStepStart(); }
    ~ReSyncTracking() { mgr.SetDLDSynDetStepEnd(); }
    ReSyncTracking(const ReSyncTracking&) = delete;
    ReSyncTracking& operator=(const ReSyncTracking&) = delete;

private:
    Download::DLDManage& mgr;
};

// The agent download, and after a failure that allows it the loader sync
// with an agent that may already run. RomVerNotMatchErr keeps the port open
// and tries no sync; every other failure closes it.
int AgentDownloadOrRecover(FlashOperation& line, SharedDefs::ParaArgs& args, const std::string& who) {
    ReSyncTracking tracking(line.tDLDMgr);
    const int ret = line.DownloadAgent(args);
    if (ret == 0) return 0;
    if (ret == SharedDefs::RomVerNotMatchErr) {
        line.Log().logError(who + StrFormat(" DownloadAgent failed(0x%x), Rom Ver Not Match", ret));
        return ret;
    }
    line.Log().logError(StrFormat("DownloadAgent failed(0x%x)", ret));
    if (line.GetLPCTryRecover(args) == 0 || line.LPCSyncDetect(args) != 0) {
        line.tLineControl.CloseSer(args);
        return ret;
    }
    return 0;
}

} // namespace

int FlashOperation::TryConnect(SharedDefs::ParaArgs& args) {
    auto& log = Log();
    if (!PrepLineSer(args)) {
        log.logError(StrFormat("Burn Failed(0x%x)", SharedDefs::ComOpenFailErr));
        return SharedDefs::ComOpenFailErr;
    }
    tLineControl.ReCfgPortByCli(args);
    if (const int ret = FlashOpResetBoard(args, *args.ser, 0)) {
        log.logError(StrFormat("TryConnect failed(0x%x)", ret));
        return ret;
    }
    if (const int ret = tLineControl.OpenSer(args)) return ret;
    const int sel = BootSyncDetSelProc(args);
    if (sel > 1) {
        log.logError("BootSyncDetSelProc failed");
        log.logError(StrFormat("TryConnect failed(0x%x)", sel));
        return sel;
    }
    LoaderCalls::SetTraceInfo(args);
    Download::SetTraceInfo(args);
    if (const int ret = AgentDownloadOrRecover(*this, args, "TryConnect"))
        return ret;

    tLineControl.ConfigAgentBaud(args);
    int ret = tLPCMgr.LPCSyncProcess(args);
    if (ret != 0) {
        log.logError(StrFormat("LPCSyncProcess failed(0x%x)", ret));
        if (GetAgDownloadStatus() == AgDownloadStatus) {
            log.logWarn("Agentboot connection break");
            ret = SharedDefs::AgentBootSyncErr;
        }
        log.logError(StrFormat("LPCSyncProcess failed(0x%x)", ret));
        SetAgDownloadStatus(AgNotDownloadStatus);
        tLineControl.SetBoardStatus(BoardStatusNotReset);
        tLineControl.CloseSer(args);
        return ret;
    }
    if (GetAgDownloadStatus() != AgDownloadStatus) SetAgDownloadStatus(AgDownloadStatus);

    if (const int load = tSecDldCtx.LoadSecDldCfg(args)) {
        log.logError(StrFormat("TryConnect LoadSecDldCfg fail %d", load));
        tLineControl.CloseSer(args);
        return load;
    }
    if (tSecDldCtx.ChkSecDldCfgSup() == 0) return 0;
    if (tSecDldCtx.ChkDldCtxNegoPend() == 1) {
        if (const int nego = tLPCMgr.LPCSecDldCtxNegoCall(args, tSecDldCtx)) {
            log.logError(StrFormat("TryConnect SecDldCtx negotiate fail 0x%x", nego));
            tLineControl.CloseSer(args);
            return nego;
        }
    }
    return 0;
}

int FlashOperation::TryAgDldOrSync(SharedDefs::ParaArgs& args, int dld_sync_mux_sel) {
    if (dld_sync_mux_sel == 0)
        return AgentDownloadOrRecover(*this, args, "TryAgDldOrSync");
    ReSyncTracking tracking(tDLDMgr);
    if (const int ret = LPCSyncDetect(args)) {
        tLineControl.CloseSer(args);
        return ret;
    }
    return 0;
}

} // namespace BurnCore
