/*
 * Reads and checks one reply. RecvRsp reads the fixed header, then Lenth data bytes, then a CRC in
 * agent framing (nonzero step); in ROM framing FCS is 0. CheckRsp then tests CRC, command echo,
 * sequence, ids, length, NACK and per-command lengths in that order, and returns the first failing
 * code. The step recorded at receive decides both RspBytes and CheckCrc, so CheckRsp must follow
 * RecvRsp on the same record.
 */
#include "Download/ProtocolRsp.h"

#include "DldLog.h"
#include "Download/FrameChecks.h"
#include "Download/ProtocolCmd.h"
#include "Download/ProtocolConsts.h"
#include "Download/TraceSwitches.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FrameCrc.h"

namespace Download {

using SharedDefs::Bytes;

void ProtocolRsp::Reset() {
    RspFields::Reset();
    step = 0;
}

// readfixlen is set even on a short read, so MsgProcess can tell silence (0) from a partial
// header.
int ProtocolRsp::RecvRsp(SharedDefs::SerialPort& ser, const ProtocolCmd& cmd) {
    auto& log = ModLogOf(ModName);
    step = ser.step;
    const Bytes msgFix = ser.Read(RspFixLen);
    readfixlen = msgFix.size();
    if (msgFix.size() < RspFixLen) {
        // A short header that is exactly the four reset bytes returns DownloadBreakError instead
        // of a timeout.
        if (IsGlobalReset(ModName, msgFix)) return SharedDefs::DownloadBreakError;
        log.logError("Rsp.RecvRsp:");
        log.logError(StrFormat("MsgFix.__len__()=%zu, ->Cmd 0x%x, ", msgFix.size(), cmd.Command));
        return SharedDefs::UartReadWriteTimeOutErr;
    }
    UnpackFix(msgFix);
    if (Trace().TraceCmdFlag) {
        log.log("Rsp.RecvRsp:MsgFix");
        log.log(trans(RspBytes()));
    }
    // Lenth comes from the unpacked header and is read as given; MaxRspDataLen is checked later,
    // in CheckRsp.
    const Bytes msgData = ser.Read(Lenth);
    if (msgData.size() < Lenth) {
        log.logError("Rsp.RecvRsp:Msg");
        log.logError(StrFormat("MsgData.__len__()=%zu", msgData.size()));
        return SharedDefs::UartReadWriteTimeOutErr;
    }
    if (step == 0) {
        FCS = 0;
    } else {
        const Bytes fcsData = ser.Read(RspCrcLen);
        if (fcsData.size() < RspCrcLen) {
            log.logError("Rsp.RecvRsp:");
            log.logError(StrFormat("FCSData.__len__()=%zu", fcsData.size()));
            return SharedDefs::UartReadWriteTimeOutErr;
        }
        UnpackFCS(fcsData);
    }
    UnpackData(msgData);
    if (Trace().TraceCmdFlag) {
        log.log("Rsp.RecvRsp:Msg");
        log.log(trans(RspBytes()));
    }
    return 0;
}

Bytes ProtocolRsp::RspBytes() const { return FrameBytes(step != 0); }

// ROM framing always passes. In agent framing, the crc32 of the frame without its checksum must
// equal the received FCS.
int ProtocolRsp::CheckCrc(const ProtocolCmd&) const {
    if (step == 0) return 1;
    const std::uint32_t crc = SharedDefs::crc32(FrameBytes(false));
    if (crc == FCS) return 1;
    ModLogOf(ModName).logError(StrFormat("FCS:0x%x, self.FCS:0x%x", crc, FCS));
    return 0;
}

int ProtocolRsp::CheckRsp(const ProtocolCmd& cmd) {
    auto& log = ModLogOf(ModName);
    if (CheckCrc(cmd) != 1) return SharedDefs::CrcCheckError;
    if (Command != cmd.Command) {
        log.logError(StrFormat("CheckRsp Fail:self.Command=0x%x Cmd.Command=0x%x", Command, cmd.Command));
        Dump();
        return SharedDefs::CommandMissMatchErr;
    }
    // Replies to other commands echo the sequence. Data replies carry the sequence plus one,
    // wrapping at 8 bits, so a command sent with 0xFF expects 0x00.
    if (cmd.Command != DownloadDataCmd && Sequence != cmd.Sequence) {
        log.logError(StrFormat("Cmd.Command=0x%x self.Sequence=0x%x, Cmd.Sequence=0x%x", cmd.Command, Sequence,
                               cmd.Sequence));
        return SharedDefs::SequenceCheckError;
    }
    if (cmd.Command == DownloadDataCmd && Sequence != static_cast<std::uint8_t>(cmd.Sequence + 1)) {
        log.logError(StrFormat("DownloadDataCmd: self.Sequence=0x%x, Cmd.Sequence=0x%x", Sequence, cmd.Sequence));
        log.logError(StrFormat("CheckRsp: Status is %d", Status));
        return SharedDefs::SequenceCheckError;
    }
    // The ids are tested after command and sequence, so a reply wrong in both reports the command
    // mismatch.
    if (CID != CIDV || NCID != NCIDV) return SharedDefs::CommandIDError;
    if (Lenth > MaxRspDataLen) return SharedDefs::RspDataLenErr;
    if (Status == NACK) {
        // The NACK code is taken only from exactly four data bytes; otherwise it is not set here.
        if (Lenth == 4 && Data && Data->size() == 4) NackErrorCode = SharedDefs::getint32(*Data);
        log.logError("CheckRsp: Status is Nack");
        return NACK;
    }
    // These length tests follow the NACK test, so a NACK is never rejected for its length.
    if (cmd.Command == GetVersionCmd && Lenth != 12) {
        log.logError(StrFormat("GetVersionCmd: self.Lenth=0x%x, not match len 0x0c", Lenth));
        return SharedDefs::RspDataLenErr;
    }
    if (cmd.Command == SelImageCmd && Lenth != 4) {
        log.logError(StrFormat("SelImageCmd: self.Lenth=0x%x, not match len 0x04", Lenth));
        return SharedDefs::RspDataLenErr;
    }
    // The exchange keeps the first four data bytes of these answers: a
    // shorter one is damaged, not a value.
    if ((cmd.Command == DataHeadCmd || cmd.Command == DldReadMemCmd) && Lenth < 4) {
        log.logError(StrFormat("Cmd.Command=0x%x: self.Lenth=0x%x, less than len 0x04", cmd.Command, Lenth));
        return SharedDefs::RspDataLenErr;
    }
    Dump();
    return 0;
}

// Accepts a done reply carrying the LPC ids in place of the usual ones. MsgProcess calls it after
// CheckRsp has returned CommandIDError for done in agent framing.
int ProtocolRsp::CheckDoneCmdRsp(const ProtocolCmd&) const {
    if (Command != DoneCmd) return SharedDefs::CommandMissMatchErr;
    if (CID != LPCCIDV || NCID != LPCNCIDV) return SharedDefs::CommandIDError;
    return 0;
}

void ProtocolRsp::Dump() const {
    if (Trace().TraceMsgEnable == 1) ModLogOf(ModName).log(StrFormat("RspDump:Len=%d", Lenth));
    if (Trace().TraceRspData) {
        TraceTime(ModName);
        ModLogOf(ModName).log(trans(RspBytes()));
    }
}

} // namespace Download
