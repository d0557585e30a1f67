#pragma once
// The operation object of one production line (one board on one serial
// port). It owns the line's serial line control and its four managers
// (detection, boot download, loader commands, secure download context),
// keeps the line's agent status, and carries the line's operations: the
// connect sequence and its steps, the agent-only operations, and the burn
// flows and loader operations that build on them.
//
// It is what the command front end runs device operations on (FlashLineApi)
// and what its flows ask of their line (Flows::FlowLine): each operation runs
// its flow on the line itself, with no adaptor between them. The line's id
// (GetLineId) is the production line's to give.
//
// The production line's line class derives from it and supplies the image
// lock, the progress snapshot and the loaded detect mode (the virtual hooks
// below; the base versions log a failure line and do without). Every
// operation runs on the thread of the host command that holds the line; the
// line has no lock of its own except the one around the AT reset answer,
// which host threads read.
#include <atomic>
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
#include "flows/FlowLine.h"
#include "setup/ImageSet.h"
#include "setup/LineApi.h"
#include "setup/LinePorts.h"

namespace BurnCore {

class FlashOperation : public virtual FlashLineApi, public Flows::FlowLine {
public:
    // modName: the line's logger name, registered by the caller.
    explicit FlashOperation(std::string modName, LineEnv env = {});
    ~FlashOperation() override = default;
    FlashOperation(const FlashOperation&) = delete;
    FlashOperation& operator=(const FlashOperation&) = delete;

    // ---- Hooks of the concrete line class ----------------------------------
    // Blocks until the production line's image lock is held / releases it.
    virtual void ImageLock();
    virtual void ImageUnLock();
    // Recomputes the line's progress totals before a burn ("burn", "burnone").
    void LineOpSnap(const std::string& op) override;
    // The detect mode of the loaded configuration.
    virtual std::int64_t GetDetectPara();

    // ---- Line object (logger, trace, forwarders, status) -------------------
    Journal::CModLog& Log() const override;
    const LineEnv& Env() const { return env; }
    SharedDefs::Clock& GetClock() const { return *env.clock; }
    void LogSerOpen(const SharedDefs::ParaArgs& args, const std::string& msgstr);
    void LogSerClose(const SharedDefs::ParaArgs& args, const std::string& msgstr);
    int ChkSecDldCfgSup() override;
    int ChkSecDldLastNegoSuc();
    int ChkLastNegoRspSecMd() override;
    std::uint8_t GetLPCSecCIDV();
    std::uint8_t GetLPCSecNCIDV();
    void SetConnPeerInstType(int ConnPeerInstTp);
    int UpdateRomVComFlag(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser);
    void CallChildImageLock() override;
    void CallChildImageUnLock() override;
    void ResetDldStat();
    void SetAgDownloadStatus(int stat);
    int GetAgDownloadStatus() override;
    void UpdateStatAfterReset() override;
    int FlashOpResetBoard(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser, int way);
    int GetLPCTryRecover(const SharedDefs::ParaArgs& args);
    int GetCliSkipConnect(const SharedDefs::ParaArgs& args);
    // The last AT reset answer: absent, empty or the bytes received. Written
    // by the line's thread, read by host threads; both under the line's lock.
    std::optional<SharedDefs::Bytes> GetATResetRspStr() const;
    void SetATResetRspStr(std::optional<SharedDefs::Bytes> rsp);

    // A fresh port object in args.ser (args.baud), named after the port of
    // line number args.LineId, or the command line's port when that line has
    // none: false, with args.ser unnamed and the line named in the log, when
    // there is neither.
    bool PrepLineSer(SharedDefs::ParaArgs& args) override;

    // ---- The board on the line's ports -------------------------------------
    // A reload gave the line other ports: the next command starts afresh.
    // Any thread; the line's own state is left to that command.
    void MarkBoardMoved() { boardMoved = true; }
    void TakeBoardOf(const SharedDefs::ParaArgs& args) override;
    // Everything known of the board (agent running, board reset, loader sync,
    // negotiation, the AT and assist answers) is dropped: the next connect
    // treats the board as one it meets for the first time.
    void ForgetBoard();

    // ---- Connect sequence ---------------------------------------------------
    // TryConnect and BurnAg run the connect sequence of flows/ConnectSequence.h
    // (flows/LineConnect.cpp); the steps below are the line's own.
    int TryConnect(SharedDefs::ParaArgs& args) override;
    // entry: the connect that runs the step, named in its version-mismatch line.
    int TryAgDldOrSync(SharedDefs::ParaArgs& args, int dld_sync_mux_sel,
                       const char* entry = "TryAgDldOrSync") override;
    // The full connect's loader sync: agent baud switch, preamble sync, agent
    // status; a failure closes the port.
    int LoaderSyncAtAgentBaud(SharedDefs::ParaArgs& args) override;
    int DownloadAgent(SharedDefs::ParaArgs& args);

    // ---- Detection attempts and loader sync detection ---------------------
    int BootSyncDetSelProc(SharedDefs::ParaArgs& args) override;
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
    int DoQueryAgDld(SharedDefs::ParaArgs& args, SharedDefs::QueryAgDldClass& tQueryAgDld) override;
    int DoRst2DldBootProc(SharedDefs::ParaArgs& args) override;
    int BurnAg(SharedDefs::ParaArgs& args) override;
    int IdleSyncDetect(SharedDefs::ParaArgs& args) override;

    // ---- Burn flows and loader operations (flows/LineOps.cpp) ---------------
    // Each runs the flow of the same name (BurnCore/src/flows) on this line.
    int Burn(SharedDefs::ParaArgs& args) override;
    int BurnOne(SharedDefs::ParaArgs& args) override;
    int EfuseRead(SharedDefs::ParaArgs& args) override;
    int EfuseBurn(SharedDefs::ParaArgs& args) override;
    int ExtStorRead(SharedDefs::ParaArgs& args) override;
    int MemRead(SharedDefs::ParaArgs& args) override;
    int MemWrite(SharedDefs::ParaArgs& args) override;
    int ExtFlhErase(SharedDefs::ParaArgs& args) override;
    int FlashErase(SharedDefs::ParaArgs& args) override;
    int TurnSecDld(SharedDefs::ParaArgs& args) override;
    int SysReset(SharedDefs::ParaArgs& args) override;
    int SetTermMode(SharedDefs::ParaArgs& args) override;
    int ExecRunTmCfg(SharedDefs::ParaArgs& args) override;
    int FlashUUIDRd(SharedDefs::ParaArgs& args) override;
    int FetchChipID(SharedDefs::ParaArgs& args) override;
    int FetchFbDevVer(SharedDefs::ParaArgs& args) override;
    int WCLTryChkChocFlxChipId(SharedDefs::ParaArgs& args) override;

    // ---- The command's image set -----------------------------------------------
    void SetCmdImages(ImageListsPtr images) override { cmdImages = std::move(images); }
    // Look-ups in the command's set (the installed one when it has none).
    ImgPtr GetImgInfoByIdx(std::size_t idx) override;
    ImgPtr GetGLImgInfoByType(const std::string& imgtype) override;

    // ---- What the flows ask of the line's parts (flows/FlowLine.h) -------------
    void SetBoardStatusNotReset() override;
    void ReCfgPortByCli(SharedDefs::ParaArgs& args) override;
    int FlashOpResetBoard(SharedDefs::ParaArgs& args, int way) override;
    int OpenSer(SharedDefs::ParaArgs& args) override;
    void CloseSer(SharedDefs::ParaArgs& args) override;
    void SetTraceInfo(const SharedDefs::ParaArgs& args) override;
    int LoadSecDldCfg(SharedDefs::ParaArgs& args) override;
    int ChkDldCtxNegoPend() override;
    int LPCSecDldCtxNegoCall(SharedDefs::ParaArgs& args) override;
    void DLDStatInit(const ImgPtr& imginfo) override;
    void SetDLDFail(const ImgPtr& imginfo, int errv) override;
    void SetDLDSkip(const ImgPtr& imginfo) override;
    int DLDPreSync(SharedDefs::ParaArgs& args) override;
    int TryDownloadForm(SharedDefs::ParaArgs& args, const ImgPtr& imginfo, std::uint32_t imgid) override;
    int GetDldMgrLastErr() override;
    int LPCBurnOneTrig(const SharedDefs::ParaArgs& args) override;
    int LPCBurnOneExtTrig(const SharedDefs::ParaArgs& args, const LoaderCalls::LPCOptPara& opt) override;
    int LPCETCBurnExtImgTrig(const SharedDefs::ParaArgs& args, LoaderCalls::ETCBurnExtImgIE& ie) override;
    int LPCGetBurnStat(const SharedDefs::ParaArgs& args) override;
    int LPCMiscFetch(const SharedDefs::ParaArgs& args, LoaderCalls::LPCMiscFetchCtx& ctx) override;
    bool PortPresent(const std::string& name) override;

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
    // Set and read only by the thread of the command that holds the line.
    ImageListsPtr cmdImages;
    // The ports of the board the line's state belongs to; none before the
    // first command.
    std::optional<LinePorts> knownBoard;
    std::atomic<bool> boardMoved{false};
    mutable std::mutex atRspMu;
    std::optional<SharedDefs::Bytes> ATResetRspStr;
};

} // namespace BurnCore
