// The line object: its construction, the hooks' fallbacks, the forwarders,
// the agent status, what it knows of the board on its ports, the board reset
// with its status update and the three decisions read from the parameter
// record.
#include "line/FlashOperation.h"

#include "front/FailureNote.h"
#include "LoaderCalls/LpcConsts.h"
#include "SharedDefs/StrFormat.h"
#include "SetupArgs/LineConfig.h"
#include "line/SerTrace.h"

namespace BurnCore {

using SharedDefs::StrFormat;

// Members are built in their declaration order, so the env member is filled before the managers
// read its clock; this->env names that member, not the moved-from parameter.
FlashOperation::FlashOperation(std::string modName, LineEnv env)
    : ModName(std::move(modName)), env(std::move(env)), dldLink(*this), lpcLink(*this),
      tLineControl(*this), tBootDetMgr(*this->env.clock), tDLDMgr(dldLink, *this->env.clock),
      tLPCMgr(lpcLink, *this->env.clock), tSecDldCtx(*this) {}

// The logger is looked up by ModName in the LogMgr singleton on every call.
Journal::CModLog& FlashOperation::Log() const { return Journal::LogMgr::Instance().ModLog(ModName); }

// ---- Hooks: a line class that supplies none gets the failure line -----------

void FlashOperation::ImageLock() { Log().logError("CallChildImageLock fail"); }
void FlashOperation::ImageUnLock() { Log().logError("CallChildImageUnLock fail"); }
void FlashOperation::LineOpSnap(const std::string&) { Log().logError("LineOpSnap fail"); }
// The base class has no detect mode: it logs a failure and returns 0.
std::int64_t FlashOperation::GetDetectPara() {
    Log().logError("GetDetectPara fail");
    return 0;
}

// The virtual call reaches the derived line class's ImageLock, or the base one that only logs.
void FlashOperation::CallChildImageLock() { ImageLock(); }
void FlashOperation::CallChildImageUnLock() { ImageUnLock(); }

// ---- Serial trace ------------------------------------------------------------

void FlashOperation::LogSerOpen(const SharedDefs::ParaArgs& args, const std::string& msgstr) {
    SerTrace(Log(), args, "FlhOP,SerOpen->", msgstr, "FlhOP,LogSerOpen except");
}

void FlashOperation::LogSerClose(const SharedDefs::ParaArgs& args, const std::string& msgstr) {
    SerTrace(Log(), args, "FlhOP,SerClose->", msgstr, "FlhOP,LogSerClose except");
}

// ---- Forwarders ------------------------------------------------------------------

int FlashOperation::ChkSecDldCfgSup() { return tSecDldCtx.ChkSecDldCfgSup(); }
int FlashOperation::ChkSecDldLastNegoSuc() { return tSecDldCtx.ChkSecDldLastNegoSuc(); }
int FlashOperation::ChkLastNegoRspSecMd() { return tSecDldCtx.ChkLastNegoRspSecMd(); }
std::uint8_t FlashOperation::GetLPCSecCIDV() { return tSecDldCtx.GetLPCSecCIDV(); }
std::uint8_t FlashOperation::GetLPCSecNCIDV() { return tSecDldCtx.GetLPCSecNCIDV(); }
void FlashOperation::SetConnPeerInstType(int ConnPeerInstTp) { tSecDldCtx.SetConnPeerInstType(ConnPeerInstTp); }
int FlashOperation::UpdateRomVComFlag(SharedDefs::ParaArgs& args, SharedDefs::SerialPort& ser) {
    return tLineControl.UpdateRomVComFlag(args, ser);
}

void FlashOperation::ResetDldStat() { tDLDMgr.DLDStatReset(); }

// ---- Agent status and the AT reset answer --------------------------------------

void FlashOperation::SetAgDownloadStatus(int stat) {
    AgDownloadStatusVar = stat;
    Log().logDebug(StrFormat("SetAgDownloadStatus %d", AgDownloadStatusVar));
}

// Both set and get log at debug level, so a trace shows each read of the agent status.
int FlashOperation::GetAgDownloadStatus() {
    Log().logDebug(StrFormat("GetAgDownloadStatus %d", AgDownloadStatusVar));
    return AgDownloadStatusVar;
}

// A reset board runs no agent and keeps no loader sync; each is cleared only when it is set.
void FlashOperation::UpdateStatAfterReset() {
    if (AgDownloadStatusVar == AgDownloadStatus) SetAgDownloadStatus(AgNotDownloadStatus);
    if (tLPCMgr.GetSyncStat() != 0) tLPCMgr.ResetSyncStat();
}

// Returns a copy taken under atRspMu, so a host thread never reads the answer while the line's
// thread replaces it.
std::optional<SharedDefs::Bytes> FlashOperation::GetATResetRspStr() const {
    std::lock_guard<std::mutex> lk(atRspMu);
    return ATResetRspStr;
}

void FlashOperation::SetATResetRspStr(std::optional<SharedDefs::Bytes> rsp) {
    std::lock_guard<std::mutex> lk(atRspMu);
    ATResetRspStr = std::move(rsp);
}

// ---- The board on the line's ports ------------------------------------------------

void FlashOperation::TakeBoardOf(const SharedDefs::ParaArgs& args) {
    // The ports of line args.LineId are compared with those the line's state belongs to.
    const LinePorts ports = PortsOfLine(args, args.LineId);
    // Taken whatever the ports: a mark left would wrongly cost the next
    // command its state.
    const bool moved = boardMoved.exchange(false);
    // On the first command knownBoard is empty and the ports are only recorded. After that, a
    // reload mark or other ports drops all that is known of the board before the new ports are
    // recorded.
    if (knownBoard && (moved || *knownBoard != ports)) {
        Log().log(StrFormat("FlhOP, %s: the line starts afresh on %s", moved ? "moved by a reload" : "other ports",
                            ports.port.c_str()));
        ForgetBoard();
    }
    knownBoard = ports;
}

void FlashOperation::ForgetBoard() {
    SetAgDownloadStatus(AgNotDownloadStatus);
    tLineControl.SetBoardStatus(BoardStatusNotReset);
    tLPCMgr.ResetSyncStat();
    tSecDldCtx.ForgetNegotiation();
    // Goes through SetATResetRspStr rather than the field, so the clear happens under the lock
    // that host threads read with.
    SetATResetRspStr(std::nullopt);
    AssSndPortCmdRspStr.reset();
    BootDetSynced = false;
}

// ---- Board reset ----------------------------------------------------------------

// The line control takes the port before a reset way touches the board.
int FlashOperation::FlashOpResetBoard(SharedDefs::ParaArgs& args, SharedDefs::SerialPort&, int way) {
    // The board status is read before and after the reset. The agent and sync state are cleared
    // when way is 1, or when this call took the board from not reset to reset; with way 0 on a
    // board already reset, nothing is cleared. The port argument is unused, and the reset runs on
    // args.ser.
    const int oldStat = tLineControl.BoardStatusVar;
    const int ret = tLineControl.ResetBoard(args, *args.ser, way);
    const int newStat = tLineControl.BoardStatusVar;
    if (way == 1 || (oldStat == BoardStatusNotReset && newStat == BoardStatusReset)) UpdateStatAfterReset();
    return ret;
}

// ---- Decisions read from the parameter record -----------------------------------

int FlashOperation::GetLPCTryRecover(const SharedDefs::ParaArgs& args) {
    // The checks run in order. A multi-download with no recovery refuses, a command without
    // cli_flag 1 always allows recovery, and with cli_flag 1 only lpc_recover_en 1 allows it.
    // Example: cli_flag 1 and lpc_recover_en 0 give 0.
    if (args.mului_norecovery == 1) {
        Log().log("LPCTryRecover not allow for multi download");
        return 0;
    }
    if (args.cli_flag != 1) {
        Log().log("LPCTryRecover enable, cli_flag not set");
        return 1;
    }
    if (args.lpc_recover_en == 1) {
        Log().log("LPCTryRecover configured");
        return 1;
    }
    Log().log("LPCTryRecover not allow");
    return 0;
}

// Any non-zero skipconnect gives 1, not only the value 1.
int FlashOperation::GetCliSkipConnect(const SharedDefs::ParaArgs& args) { return args.skipconnect != 0 ? 1 : 0; }

bool FlashOperation::PrepLineSer(SharedDefs::ParaArgs& args) {
    // The port object is made before any name is known; on failure it stays in args.ser unnamed.
    args.ser = tLineControl.NewSer(args, args.baud);
    // By number, never by position: a line without a port leaves no record.
    if (const auto line = args.lineconfig ? args.lineconfig->FindLine(args.LineId) : nullptr) {
        args.port = line->port;
    } else if (args.cli_flag == 1 && args.cli_port && !args.cli_port->empty()) {
        args.port = *args.cli_port;
    } else {
        const long long id = args.LineId;
        const std::string why = SharedDefs::StrFormat("line %lld has no port: line_%lld_com is not configured", id, id);
        Log().logError(why);
        // Records the reason together with the setting or option that would supply the port.
        SetFailureCause(why, SharedDefs::StrFormat("set line_%lld_com under [config] in config.ini, or name the "
                                                   "port with --port",
                                                   id));
        return false;
    }
    args.ser->SetPortName(args.port);
    return true;
}

// ---- Links of the managers ------------------------------------------------------

std::string LineDldLink::ModName() const { return line.ModName; }
int LineDldLink::GetDetectPara() const {
    // The download manager gets the detect mode only when a detection attempt of this connect
    // synced the boot ROM, otherwise 0.
    return line.BootDetSynced ? static_cast<int>(line.GetDetectPara()) : 0;
}
void LineDldLink::SetConnPeerInstType(int connPeerInstTp) { line.SetConnPeerInstType(connPeerInstTp); }
// Without negotiation, the loader's fixed original CIDV and NCIDV values are used.
int LineDldLink::GetLPCNonNegoCIDV() const { return LoaderCalls::LPC_ORG_CIDV; }
int LineDldLink::GetLPCNonNegoNCIDV() const { return LoaderCalls::LPC_ORG_NCIDV; }

const std::string& LineLpcLink::GetModName() const { return line.ModName; }
int LineLpcLink::ChkSecDldCfgSup() { return line.ChkSecDldCfgSup(); }
int LineLpcLink::ChkSecDldLastNegoSuc() { return line.ChkSecDldLastNegoSuc(); }
int LineLpcLink::ChkLastNegoRspSecMd() { return line.ChkLastNegoRspSecMd(); }
std::uint8_t LineLpcLink::GetLPCSecCIDV() { return line.GetLPCSecCIDV(); }
std::uint8_t LineLpcLink::GetLPCSecNCIDV() { return line.GetLPCSecNCIDV(); }

} // namespace BurnCore
