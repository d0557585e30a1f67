// The line's own steps of the connect sequence (flows/ConnectSequence.h):
// its middle step (TryAgDldOrSync), the agent download with the loader-sync
// fall-back or the loader sync with an agent that already runs, and the full
// connect's loader sync at the agent baud rate.
#include <optional>

#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "line/FlashOperation.h"
#include "line/ImageDld.h"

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

// A failed agent transfer leaves the agent's record at "re-sync running"
// with no error value; the host's status calls must see how it ended: the
// recovery sync's outcome (re-sync succeeded, or failed with the download's
// code), or, with no recovery tried, a plain failure with that code.
void SettleAgentRecord(FlashOperation& line, int ret, std::optional<bool> recovered) {
    const auto agent = line.GetImgInfoByIdx(imgidx_ag);
    if (!agent) return;
    const ImageDld rec(agent);
    const auto stat = line.tDLDMgr.GetDLDStat(rec);
    if (!stat || stat->dldstate != SharedDefs::gdldfailsyning) return;
    if (!recovered) {
        line.tDLDMgr.SetDLDSynDetStepEnd();
        line.tDLDMgr.SetDLDFail(rec, ret);
    } else if (*recovered) {
        line.tDLDMgr.SetDLDSynDetSuc(rec);
    } else {
        line.tDLDMgr.SetDLDSynDetFail(rec, ret);
    }
}

// The agent download, and after a failure that allows it the loader sync
// with an agent that may already run. RomVerNotMatchErr keeps the port open
// and tries no sync; every other failure closes it.
int AgentDownloadOrRecover(FlashOperation& line, SharedDefs::ParaArgs& args, const char* entry) {
    ReSyncTracking tracking(line.tDLDMgr);
    const int ret = line.DownloadAgent(args);
    if (ret == 0) return 0;
    if (ret == SharedDefs::RomVerNotMatchErr) {
        line.Log().logError(StrFormat("%s DownloadAgent failed(0x%x), Rom Ver Not Match", entry, ret));
        SettleAgentRecord(line, ret, std::nullopt);
        return ret;
    }
    line.Log().logError(StrFormat("DownloadAgent failed(0x%x)", ret));
    if (line.GetLPCTryRecover(args) == 0) {
        SettleAgentRecord(line, ret, std::nullopt);
        line.tLineControl.CloseSer(args);
        return ret;
    }
    const bool recovered = line.LPCSyncDetect(args) == 0;
    SettleAgentRecord(line, ret, recovered);
    if (!recovered) {
        line.tLineControl.CloseSer(args);
        return ret;
    }
    return 0;
}

} // namespace

int FlashOperation::LoaderSyncAtAgentBaud(SharedDefs::ParaArgs& args) {
    auto& log = Log();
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
    return 0;
}

int FlashOperation::TryAgDldOrSync(SharedDefs::ParaArgs& args, int dld_sync_mux_sel, const char* entry) {
    if (dld_sync_mux_sel == 0) return AgentDownloadOrRecover(*this, args, entry);
    ReSyncTracking tracking(tDLDMgr);
    if (const int ret = LPCSyncDetect(args)) {
        tLineControl.CloseSer(args);
        return ret;
    }
    return 0;
}

} // namespace BurnCore
