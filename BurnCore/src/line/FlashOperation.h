#pragma once
// The operation object of one production line (one board on one serial
// port). It owns the line's serial line control and its four managers
// (detection, boot download, loader commands, secure download context),
// keeps the line's agent status, and carries the line's operations: the
// connect sequence and its steps, the agent-only operations, and the burn
// flows and loader operations that build on them.
//
// The production line's line class derives from it and supplies the image
// lock, the progress snapshot and the loaded detect mode (the virtual hooks
// below; the base versions log a failure line and do without). Every
// operation runs on the thread of the host command that holds the line; the
// line has no lock of its own except the one around the AT reset answer,
// which host threads read.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "Download/DLDManage.h"
#include "Journal/LogMgr.h"
#include "LoaderCalls/LPCManage.h"
#include "RomProbe/RomProbeMgr.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/SerialPort.h"
#include "line/FlashSecDldCtx.h"
#include "line/LineConsts.h"
#include "line/LineControl.h"
#include "line/LineEnv.h"
#include "line/LineLinks.h"

namespace BurnCore {

class FlashOperation {
public:
    // modName: the line's logger name, registered by the caller.
    explicit FlashOperation(std::string modName, LineEnv env = {});
    virtual ~FlashOperation() = default;
    FlashOperation(const FlashOperation&) = delete;
    FlashOperation& operator=(const FlashOperation&) = delete;

    // ---- Hooks of the concrete line class ----------------------------------
    // Blocks until the production line's image lock is held / releases it.
    virtual void ImageLock();
    virtual void ImageUnLock();
    // Recomputes the line's progress totals before a burn ("burn", "burnone").
    virtual void LineOpSnap(const std::string& op);
    // The detect mode of the loaded configuration.
    virtual std::int64_t GetDetectPara();

    // ---- Line object (logger, trace, forwarders, status) -------------------
    Journal::CModLog& Log() const;
    const LineEnv& Env() const { return env; }
    SharedDefs::Clock& GetClock() const { return *env.clock; }
    void LogSerOpen(const SharedDefs::ParaArgs& args, const std::string& msgstr);
    void LogSerClose(const SharedDefs::ParaArgs& args, const std::string& msgstr);
    int ChkSecDldCfgSup();
    int ChkSecDldLastNegoSuc();
    int ChkLastNegoRspSecMd();
    std::uint8_t GetLPCSecCIDV();
    std::uint8_t GetLPCSecNCIDV();
    void SetConnPeerInstType(int ConnPeerInstTp);
    int UpdateRomVComFlag(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser);
    void CallChildImageLock();
    void CallChildImageUnLock();
    void ResetDldStat();
    void SetAgDownloadStatus(int stat);
    int GetAgDownloadStatus();
    void UpdateStatAfterReset();
    int FlashOpResetBoard(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int way);
    int GetLPCTryRecover(const SharedDefs::ParaArgs& args);
    int GetCliSkipConnect(const SharedDefs::ParaArgs& args);
    // The last AT reset answer: absent, empty or the bytes received. Written
    // by the line's thread, read by host threads; both under the line's lock.
    std::optional<SharedDefs::Bytes> GetATResetRspStr() const;
    void SetATResetRspStr(std::optional<SharedDefs::Bytes> rsp);

    // A fresh port object for the line's own port in args.ser (args.baud),
    // named after the line's configured port: false, with args.ser set but
    // unnamed, when args.LineId names no configured line.
    bool PrepLineSer(SharedDefs::ParaArgs& args);

    // ---- Connect sequence ---------------------------------------------------
    // TryConnect and BurnAg run the connect sequence of flows/ConnectSequence.h
    // (flows/LineConnect.cpp); the steps below are the line's own.
    int TryConnect(SharedDefs::ParaArgs& args);
    // entry: the connect that runs the step, named in its version-mismatch line.
    int TryAgDldOrSync(SharedDefs::ParaArgs& args, int dld_sync_mux_sel, const char* entry = "TryAgDldOrSync");
    // The full connect's loader sync: agent baud switch, preamble sync, agent
    // status; a failure closes the port.
    int LoaderSyncAtAgentBaud(SharedDefs::ParaArgs& args);
    int DownloadAgent(SharedDefs::ParaArgs& args);

    // ---- Detection attempts and loader sync detection ---------------------
    int BootSyncDetSelProc(SharedDefs::ParaArgs& args);
    int BootSyncDetLoop(SharedDefs::ParaArgs& args, std::int64_t LoopCnt);
    int Rst2DldBootSelProc(SharedDefs::ParaArgs& args);
    int LPCSyncDetect(SharedDefs::ParaArgs& args);
    int DetectTrySync(SharedDefs::ParaArgs& args);

    // ---- Assist port command (AssistPort.cpp) -------------------------------
    int BootAssSndPortProc(SharedDefs::ParaArgs& args);
    int BootAssSndPortCfgOpen(SharedDefs::ParaArgs& args);
    void BootAssSndPortCmdRspCheck(SharedDefs::ParaArgs& args);

    // ---- AT-command reset (AtReset.cpp) ------------------------------------
    int BootDetATResetSel(SharedDefs::ParaArgs& args);
    int BootATResetCfgBaudOpen(SharedDefs::ParaArgs& args);
    void BootATResetResponseCheck(SharedDefs::ParaArgs& args);
    int BootATResetCfgBaudClose(SharedDefs::ParaArgs& args);

    // ---- Agent-only operations ---------------------------------------------
    int DoQueryAgDld(SharedDefs::ParaArgs& args, SharedDefs::QueryAgDldClass& tQueryAgDld);
    int DoRst2DldBootProc(SharedDefs::ParaArgs& args);
    int BurnAg(SharedDefs::ParaArgs& args);
    int IdleSyncDetect(SharedDefs::ParaArgs& args);

    // ---- Burn flows and loader operations -----------------------------------
    // Each runs the flow of the same name (BurnCore/src/flows) on this line.
    int Burn(SharedDefs::ParaArgs& args);
    int BurnOne(SharedDefs::ParaArgs& args);
    int EfuseRead(SharedDefs::ParaArgs& args);
    int EfuseBurn(SharedDefs::ParaArgs& args);
    int ExtStorRead(SharedDefs::ParaArgs& args);
    int MemRead(SharedDefs::ParaArgs& args);
    int MemWrite(SharedDefs::ParaArgs& args);
    int ExtFlhErase(SharedDefs::ParaArgs& args);
    int FlashErase(SharedDefs::ParaArgs& args);
    int TurnSecDld(SharedDefs::ParaArgs& args);
    int SysReset(SharedDefs::ParaArgs& args);
    int SetTermMode(SharedDefs::ParaArgs& args);
    int ExecRunTmCfg(SharedDefs::ParaArgs& args);
    int FlashUUIDRd(SharedDefs::ParaArgs& args);
    int FetchChipID(SharedDefs::ParaArgs& args);
    int FetchFbDevVer(SharedDefs::ParaArgs& args);
    int WCLTryChkChocFlxChipId(SharedDefs::ParaArgs& args);

    // ---- State ----------------------------------------------------------------
    const std::string ModName;

private:
    LineEnv env;
    LineDldLink dldLink;
    LineLpcLink lpcLink;

public:
    int AgDownloadStatusVar = AgNotDownloadStatus;
    LineControl tLineControl;
    RomProbe::RomProbeMgr tBootDetMgr;
    Download::DLDManage tDLDMgr;
    LoaderCalls::LPCManage tLPCMgr;
    FlashSecDldCtx tSecDldCtx;
    // The reply of the last assist-port command (absent, empty or bytes).
    std::optional<SharedDefs::Bytes> AssSndPortCmdRspStr;
    // Whether a detection attempt of the current connect synced the boot ROM.
    bool BootDetSynced = false;

private:
    mutable std::mutex atRspMu;
    std::optional<SharedDefs::Bytes> ATResetRspStr;
};

} // namespace BurnCore
