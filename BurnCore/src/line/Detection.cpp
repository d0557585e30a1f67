// Boot detection attempts with the status mailbox, the assist-port guard,
// the loader sync with a running agent and the boot ROM sync test.
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "line/FlashOperation.h"

namespace BurnCore {

using SharedDefs::StrFormat;

// Clears BootDetSynced first, so a skipped detection never keeps a sync from an earlier connect.
// No attempt is made, and 0 is returned, when the connect is skipped, the agent already runs or
// detect is 0. Detect 1 allows args.detcnt attempts, and any other non-zero mode exactly one, so
// detect 2 gives a single attempt.
int FlashOperation::BootSyncDetSelProc(SharedDefs::ParaArgs& args) {
    BootDetSynced = false;
    if (args.skipconnect == 1) return 0;
    if (GetAgDownloadStatus() == AgDownloadStatus) return 0;
    if (args.detect == 0) return 0;
    return BootSyncDetLoop(args, args.detect == 1 ? args.detcnt : 1);
}

// Each attempt first runs the AT reset selection, whose failure ends the loop at once with its
// code. It then marks the attempt's index and runs the detection manager, and the first success
// marks success and sets BootDetSynced. A LoopCnt of 0 or less makes no attempt and returns 0,
// leaving only the cleared status.
int FlashOperation::BootSyncDetLoop(SharedDefs::ParaArgs& args, std::int64_t LoopCnt) {
    int ret = 0;
    tBootDetMgr.BootDetClearStat();
    for (std::int64_t i = 0; i < LoopCnt; ++i) {
        Log().log(StrFormat("BootSyncDetLoop %lld", static_cast<long long>(i)));
        if (const int at = BootDetATResetSel(args)) {
            Log().log("BootDetATResetSel fail");
            tBootDetMgr.BootDetMarkStat(tBootDetMgr.tDetFailStat);
            return at;
        }
        tBootDetMgr.BootDetMarkStat(static_cast<int>(i));
        ret = tBootDetMgr.BootDetMgrMain(args);
        if (ret == 0) {
            tBootDetMgr.BootDetMarkStat(tBootDetMgr.tDetSuccessStat);
            BootDetSynced = true;
            return 0;
        }
    }
    if (ret != 0) tBootDetMgr.BootDetMarkStat(tBootDetMgr.tDetFailStat);
    return ret;
}

int FlashOperation::Rst2DldBootSelProc(SharedDefs::ParaArgs& args) {
    if (args.skipconnect == 1) return 0;
    // Only detect mode 0 sends the assist-port command; every other mode fails with
    // AssSndComCmdFailErr.
    if (args.detect == 0) return BootAssSndPortProc(args);
    Log().log(StrFormat("Rst2DldBootProc not support for detect %lld", static_cast<long long>(args.detect)));
    return SharedDefs::AssSndComCmdFailErr;
}

// Switches to the agent baud rate, waits 2 s unless detect is 1 or the agent already runs, then
// syncs. On failure the agent counts as not running and the board as not reset, and a failure
// while the agent was counted as running becomes AgentBootSyncErr. The port is left open; the
// callers in Connect.cpp close it.
int FlashOperation::LPCSyncDetect(SharedDefs::ParaArgs& args) {
    tLineControl.ConfigAgentBaud(args);
    if (args.detect != 1 && GetAgDownloadStatus() != AgDownloadStatus) {
        GetClock().SleepFor(SharedDefs::Seconds(2));
        Log().log("LPCSyncDetect try recovery");
    }
    int ret = tLPCMgr.LPCSyncProcess(args);
    if (ret != 0) {
        Log().logError(StrFormat("LPCSyncDetect failed(0x%x)", ret));
        if (GetAgDownloadStatus() == AgDownloadStatus) {
            Log().logWarn("Agentboot connection break");
            ret = SharedDefs::AgentBootSyncErr;
        }
        SetAgDownloadStatus(AgNotDownloadStatus);
        tLineControl.SetBoardStatus(BoardStatusNotReset);
        return ret;
    }
    Log().log("LPCSyncDetect: success");
    SetAgDownloadStatus(AgDownloadStatus);
    return 0;
}

int FlashOperation::DetectTrySync(SharedDefs::ParaArgs& args) {
    const std::string port = args.ser->GetPortName();
    Log().log(StrFormat("DetectTrySync %s start", port.c_str()));
    if (const int ret = tDLDMgr.DetectTrySync(*args.ser)) {
        Log().logError(StrFormat("DetectTrySync %s failed(0x%x)", port.c_str(), ret));
        return ret;
    }
    Log().log(StrFormat("DetectTrySync %s success", port.c_str()));
    return 0;
}

} // namespace BurnCore
