/*
 * Runs one command and reply exchange with retries. MsgProcess wraps ExchangeLoop: it turns a user
 * break into DownloadBreakError, advances the command sequence number once per call, and maps a
 * StorRDIDError NACK to that code. ExchangeLoop resends the command until one of four things
 * happens. The reply checks out, or a NACK arrives that does not report a damaged frame. Or the
 * error count passes MaxErrCount, or too many receives fail with readfixlen at 0. The manager also
 * keeps the sync state and the preamble count that the line's arguments set.
 */
#include <stdexcept>

#include "Exchange.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/LpcTrace.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace LoaderCalls {

using SharedDefs::Seconds;
using SharedDefs::StrFormat;

LPCManage::LPCManage(LpcLineParent& parent, SharedDefs::Clock& clk)
    : tLineParent(parent), ModName(parent.GetModName()), clock(clk) {}

// Only the preamble count is taken from the arguments.
void LPCManage::SetLPCPara(const SharedDefs::ParaArgs& args) { max_preamble_cnt = args.max_preamble_cnt; }

void LPCManage::ResetSyncStat() {
    SyncStat = 0;
    MgrLog(ModName).log("ResetSyncStat");
}

// Logs and stores only when the state actually changes.
void LPCManage::SetSyncStat(int stat) {
    if (stat == SyncStat) return;
    SyncStat = stat;
    MgrLog(ModName).log(StrFormat("LPCSetSyncStat(%d)", stat));
}

int LPCManage::MsgProcess(SharedDefs::SerialPort& Ser, LPCCmd& Cmd, LPCRsp& Rsp, LPCInfo& Info) {
    const auto& log = MgrLog(ModName);
    int Ret = 0;
    if (Trace().TraceCmdFlag) {
        log.log("MsgProcess Start      \t\t\t******");
        Cmd.DumpFix();
        log.log("MsgProcess Sending  \t\t\t******");
    }
    try {
        Ret = ExchangeLoop(Ser, Cmd, Rsp, Info);
    } catch (const SharedDefs::UserBreak&) {
        // A stop ends the exchange as it ends a boot download's.
        log.logError(StrFormat("MsgProcess break, LPC Cmd 0x%x", Cmd.Command));
        Ret = SharedDefs::DownloadBreakError;
    }
    // This line runs after every exchange, whether it failed, broke or succeeded. The uint8 cast
    // wraps the count, so 255 becomes 0.
    Info.CurCmdSequence = static_cast<std::uint8_t>(Info.CurCmdSequence + 1);
    if (Ret == NACK && Rsp.NackErrorCode == static_cast<std::uint32_t>(SharedDefs::StorRDIDError)) {
        log.logError("MsgProcess NACK, StorRDIDError");
        Ret = SharedDefs::StorRDIDError;
    }
    if (Trace().TraceCmdFlag) log.log("MsgProcess End      \t\t\t******");
    return Ret;
}

int LPCManage::ExchangeLoop(SharedDefs::SerialPort& Ser, LPCCmd& Cmd, LPCRsp& Rsp, LPCInfo& Info) {
    const auto& log = MgrLog(ModName);
    int Ret = 0;
    int ErrCount = 0;
    int RspNoCount = 0;
    for (;;) {
        // The count is checked before each attempt, so MaxErrCount + 1 failed attempts happen
        // before MsgMaxCntErr. With MaxErrCount 3, the fifth pass ends the loop.
        if (ErrCount > MaxErrCount) {
            Ret = SharedDefs::MsgMaxCntErr;
            log.logError(StrFormat("MsgProcess: RecvRsp Ret=0x%x, exceed MaxErrCount=%d ", Ret, MaxErrCount));
            break;
        }
        // Clears the previous reply and any bytes left on the port before resending, so a stale
        // reply is not read as the new one.
        Rsp.Reset();
        Ser.FlushInput();
        Cmd.ErrCount = ErrCount;
        // A command whose real command ID is not set is never sent. The loop ends at once with
        // LPCmdRealCIDNotSetErr.
        if (Cmd.ChkRealCIDSetted() != 1) {
            log.logError(StrFormat("MsgProcess not allow, LPC Cmd 0x%x real cid not setted yet.", Cmd.Command));
            Ret = SharedDefs::LPCmdRealCIDNotSetErr;
            break;
        }
        Cmd.UpdateSequece(Info);
        Cmd.Send(Ser);
        Ret = Rsp.RecvRsp(Ser, Cmd);
        if (Ret != 0) {
            ++ErrCount;
            clock.SleepFor(Seconds(1));
            log.logError(StrFormat("MsgProcess: RecvRsp Ret=0x%x", Ret));
            // Failed receives with readfixlen at 0 are counted separately. On reaching
            // MaxRspNoCount, the loop gives up with RecvRsp's code after a further 1.2 s wait.
            if (Rsp.readfixlen == 0 && ++RspNoCount >= MaxRspNoCount) {
                log.logError(StrFormat("MsgProcess: RecvRsp RspNoCount %d, return", RspNoCount));
                clock.SleepFor(Seconds(1.2));
                break;
            }
            continue;
        }
        Ret = Rsp.CheckRsp(Cmd);
        if (Ret != 0) {
            ++ErrCount;
            const auto code = Rsp.NackErrorCode;
            // A NACK for a CRC, command ID or length CRC error counts as a damaged frame and is
            // retried. Any other NACK returns NACK at once, leaving NackErrorCode for callers to
            // inspect.
            const bool damaged = code == static_cast<std::uint32_t>(SharedDefs::CrcCheckError) ||
                                 code == static_cast<std::uint32_t>(SharedDefs::CommandIDError) ||
                                 code == static_cast<std::uint32_t>(SharedDefs::LenCrcCheckError);
            if (Ret == NACK && !damaged) {
                log.logError(StrFormat("MsgProcess: CheckRsp Ret=0x%x, Errorcdoe = 0x%x", Ret, code));
                break;
            }
            log.logError(StrFormat("MsgProcess: CheckRsp Ret=0x%x", Ret));
            clock.SleepFor(Seconds(0.1));
            // A block reply is 64 KiB on the wire: let the rest of it pass.
            if (Cmd.Command == LpcFlhBlkRead) clock.SleepFor(Seconds(1));
            continue;
        }
        // A burn-status reply with at least 4 data bytes updates the download status from those
        // bytes.
        if (Rsp.Command == LpcGetBurnStatus && Rsp.Data && Rsp.Data->size() >= 4)
            Info.DldStatus = SharedDefs::getint32(*Rsp.Data);
        break;
    }
    return Ret;
}

} // namespace LoaderCalls
