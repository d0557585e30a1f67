/*
 * Receives and checks one reply frame. RecvRsp reads the fixed header and takes the data count
 * from its last byte, adjusted for a system reset and for the block-read marker. It then reads the
 * data and the frame check; a short read at any stage gives UartReadWriteTimeOutErr. CheckRsp then
 * tests the CRC, command, sequence, id pair and status against the sent LPCCmd, accepting a
 * garbled reset reply by its pattern. CheckReadLen compares the data length with what a read
 * request asked.
 */
#include "LoaderCalls/LPCRsp.h"

#include <algorithm>
#include <stdexcept>

#include "Journal/LogMgr.h"
#include "LoaderCalls/LPCCmd.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/LpcTrace.h"
#include "LoaderCalls/SecSwitchCells.h"
#include "OtpAccess/EFuseReadCell.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FrameCrc.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

using SharedDefs::Bytes;
using SharedDefs::StrFormat;

namespace {

Journal::CModLog& Log(const std::string& ModName) { return Journal::LogMgr::Instance().ModLog(ModName); }

// The error pair of a short read: which part came short, and how much came.
int ShortRead(const std::string& ModName, const char* part, std::size_t got) {
    Log(ModName).logError("Rsp.RecvRsp:");
    Log(ModName).logError(StrFormat("%s.__len__()=%zu", part, got));
    return SharedDefs::UartReadWriteTimeOutErr;
}

// Whether an eFuse image's stored digest matches its contents; data too
// short to hold an image never does.
bool EFuseDigestMatches(const std::string& ModName, std::span<const std::uint8_t> data) {
    try {
        return OtpAccess::CheckEFuseReadRspCell(ModName, data) == 0;
    } catch (const std::out_of_range&) {
        return false;
    }
}

// What a read request asks: the address in its cell and the bytes its reply
// must carry, a memory read's own length or one whole block.
struct ReadAsk {
    std::uint64_t addr = 0;
    std::uint64_t len = 0;
};

std::optional<ReadAsk> AskOf(const LPCCmd& Cmd) {
    constexpr std::size_t kCellLen = 8; // length, then address
    // Only memory reads and flash block reads ask for a length; any other command, or a cell under
    // eight bytes, gives no ask and so no length check.
    if (Cmd.Command != LpcMemRead && Cmd.Command != LpcFlhBlkRead) return std::nullopt;
    if (!Cmd.Data || Cmd.Data->size() < kCellLen) return std::nullopt;
    const std::span<const std::uint8_t> cell(*Cmd.Data);
    ReadAsk ask;
    // The cell holds the length first and the address second; a block read always asks
    // MaxRspFlhBlkRdDataLen, whatever its cell says.
    ask.addr = SharedDefs::getint32(cell.subspan(4));
    ask.len = Cmd.Command == LpcMemRead ? SharedDefs::getint32(cell) : MaxRspFlhBlkRdDataLen;
    return ask;
}

} // namespace

LPCRsp::LPCRsp(LpcOwner& parent) : tLPCMgrParent(parent), ModName(parent.GetModName()) {}

int LPCRsp::RecvRsp(SharedDefs::SerialPort& ser, const LPCCmd& Cmd) {
    const Bytes MsgFix = ser.Read(RspFixLen);
    // readfixlen records how many header bytes arrived, even when too few did.
    readfixlen = MsgFix.size();
    if (MsgFix.size() < RspFixLen) {
        TraceTime(ModName);
        return ShortRead(ModName, "MsgFix", MsgFix.size());
    }
    UnpackFix(MsgFix);
    if (Trace().TraceCmdFlag) {
        Log(ModName).log("Rsp.RecvRsp:MsgFix");
        Log(ModName).log(trans(RspBytes()));
    }
    // The header's last byte is the data count, so without the adjustments below a reply carries
    // at most 255 data bytes.
    std::size_t count = MsgFix[RspFixLen - 1];
    if (Cmd.Command == LpcSysReset) count = FixSysResetRspLen(Lenth, ser, Cmd);
    // A block behind the marker, whatever the accepting status; an
    // acknowledgement without the marker cannot be read.
    if (Cmd.Command == LpcFlhBlkRead && Status != NACK) {
        // The marker length FlhBlkRdRspFakeLen stands for a full block. Without it, status 0 is
        // refused, while other non-NACK statuses keep the header's count.
        if (Lenth == FlhBlkRdRspFakeLen) {
            count = MaxRspFlhBlkRdDataLen;
        } else if (Status == 0) {
            Log(ModName).logError(StrFormat("Rsp.RecvRsp:LpcFlhBlkRead LenthID %d != 0xfa", Lenth));
            return SharedDefs::CmdParaError;
        }
    }
    const Bytes MsgData = ser.Read(count);
    if (MsgData.size() < count) return ShortRead(ModName, "MsgData", MsgData.size());
    const Bytes FCSData = ser.Read(RspCrcLen);
    if (FCSData.size() < RspCrcLen) return ShortRead(ModName, "FCSData", FCSData.size());
    // Unpacking waits until both reads are complete, so a short data or FCS read leaves those
    // fields as they were.
    UnpackData(MsgData);
    UnpackFCS(FCSData);
    if (Trace().TraceCmdFlag) {
        Log(ModName).log("Rsp.RspBytes:Msg");
        Log(ModName).log(trans(RspBytes()));
    }
    return 0;
}

std::size_t LPCRsp::FixSysResetRspLen(std::uint8_t len, SharedDefs::SerialPort& ser, const LPCCmd&) {
    Log(ModName).logWarn("FixSysResetRspLen, start");
    // A length between the NACK data length and the ACK cell length is returned unchanged.
    std::size_t NewLen = len;
    const bool tooLong = len > LpcSysResetAckRspCellLen;
    const bool tooShort = len < LpcSysResetNackRspDataLen;
    if (tooLong || tooShort) {
        // A device resetting while it answers may garble the length byte; what
        // has arrived by now tells which of the two replies it sent.
        tLPCMgrParent.GetClock().SleepFor(SharedDefs::Seconds(0.5));
        const std::size_t WaitingLen = ser.InWaiting();
        if (tooLong)
            Log(ModName).logWarn(StrFormat("FixSysResetRspLen, Lenth too long, in waiting %zu", WaitingLen));
        else
            Log(ModName).log(StrFormat("FixSysResetRspLen, Lenth too short, in waiting %zu", WaitingLen));
        // The ACK length is chosen when the waiting bytes cover its cell plus the CRC, else the
        // NACK length when they cover its data plus the CRC. With fewer bytes waiting, the
        // received length stands.
        if (WaitingLen >= LpcSysResetAckRspCellLen + RspCrcLen) {
            NewLen = LpcSysResetAckRspCellLen;
            Log(ModName).log(tooLong ? "FixSysResetRspLen loc1" : "FixSysResetRspLen loc4");
        } else if (WaitingLen >= LpcSysResetNackRspDataLen + RspCrcLen) {
            NewLen = LpcSysResetNackRspDataLen;
            Log(ModName).log(tooLong ? "FixSysResetRspLen loc2" : "FixSysResetRspLen loc5");
        }
    }
    if (NewLen != len) Log(ModName).logWarn(StrFormat("FixSysResetRspLen org len %d, new len%zu", len, NewLen));
    return NewLen;
}

Bytes LPCRsp::RspBytes() const { return FrameBytes(true); }

int LPCRsp::IsLikelyResetRsp(const LPCCmd& Cmd) const {
    const std::span<const std::uint8_t> data = Data ? std::span<const std::uint8_t>(*Data) : std::span<const std::uint8_t>();
    // A reply carrying the sent id pair and exactly an ACK cell's worth of data counts as the
    // reset reply at once.
    if (CID == Cmd.GetSettedCID() && NCID == Cmd.GetSettedNCID() && data.size() == LpcSysResetAckRspCellLen) {
        Log(ModName).log("IsLikelyResetRsp command id match");
        return 1;
    }
    // The resetting device's pattern: 0x7A5A7A5A twice, little-endian.
    constexpr std::uint8_t kZz[2] = {0x5A, 0x7A};
    const std::size_t CmpLen = std::min(data.size(), kResetRspAck.size());
    int MatchCnt = 0;
    // Compares byte pairs up to the shorter of the data and kResetRspAck; one pair matching either
    // the reset pattern or the expected ACK is enough. With 5 data bytes and an 8-byte ACK, the
    // pairs at 0 and 2 are tested and the last byte is not.
    for (std::size_t Idx = 0; Idx + 1 < CmpLen; Idx += 2) {
        const bool zz = data[Idx] == kZz[0] && data[Idx + 1] == kZz[1];
        const bool ack = data[Idx] == kResetRspAck[Idx] && data[Idx + 1] == kResetRspAck[Idx + 1];
        if (zz || ack) ++MatchCnt;
    }
    Log(ModName).log(StrFormat("IsLikelyResetRsp MatchCnt %d", MatchCnt));
    if (MatchCnt >= 1) return 1;
    Log(ModName).log("IsLikelyResetRsp Data " + trans(data));
    return 0;
}

int LPCRsp::CheckCrc(const LPCCmd&) const {
    // The CRC covers the frame without its FCS; the result is 1 on a match and 0 on a mismatch,
    // not an error code.
    const std::uint32_t fcs = SharedDefs::crc32(FrameBytes(false));
    if (fcs != FCS) {
        Log(ModName).logError(StrFormat("FCS:0x%x, self.FCS:0x%x", fcs, FCS));
        return 0;
    }
    return 1;
}

int LPCRsp::CheckRsp(const LPCCmd& Cmd) {
    if (CheckCrc(Cmd) != 1) {
        // Only a system reset may pass a bad CRC, since a device resetting while it answers can
        // garble its reply.
        if (Cmd.Command == LpcSysReset && IsLikelyResetRsp(Cmd) == 1) {
            Log(ModName).log("CheckRsp, Likely a reset rsp");
            return 0;
        }
        return SharedDefs::CrcCheckError;
    }
    // The checks run in a fixed order, so the first mismatch decides the returned code.
    if (Command != Cmd.Command) {
        Log(ModName).logError(StrFormat("CheckRsp Fail:self.Command=0x%x Cmd.Command=0x%x", Command, Cmd.Command));
        Dump();
        return SharedDefs::CommandMissMatchErr;
    }
    if (Sequence != Cmd.Sequence) {
        Log(ModName).logError(StrFormat("Cmd.Command=0x%x self.Sequence=0x%x, Cmd.Sequence=0x%x", Cmd.Command,
                                        Sequence, Cmd.Sequence));
        return SharedDefs::SequenceCheckError;
    }
    if (CID != Cmd.GetSettedCID() || NCID != Cmd.GetSettedNCID()) return SharedDefs::CommandIDError;
    if (Status == NACK) {
        // A NACK returns the status itself; a four-byte data field, when present, is kept as
        // NackErrorCode.
        if (Lenth == 4 && Data && Data->size() == 4) NackErrorCode = SharedDefs::getint32(*Data);
        return NACK;
    }
    if (Command == LpcGetBurnStatus && Lenth != 4) {
        Log(ModName).logError(StrFormat("CheckRsp LpcGetBurnStatus Lenth(%d) != 4", Lenth));
        return SharedDefs::RspDataLenErr;
    }
    Dump();
    return 0;
}

int LPCRsp::CheckReadLen(const LPCCmd& Cmd) const {
    if (Status == NACK) return 0;
    const std::size_t got = Data ? Data->size() : 0;
    // An eFuse read must carry exactly EFuseReadRspCellLen bytes before its digest is looked at.
    if (Cmd.Command == LpcEFuseRead) {
        if (got != OtpAccess::EFuseReadRspCellLen) {
            Log(ModName).logError(
                StrFormat("CheckRsp Lenth(%zu) != EFuseReadRspCellLen(%zu)", got, OtpAccess::EFuseReadRspCellLen));
            return SharedDefs::RspDataLenErr;
        }
        // The image is kept as received either way; a mismatch is only told.
        if (!EFuseDigestMatches(ModName, *Data))
            Log(ModName).logWarn("CheckRsp eFuse read reply digest does not match its image");
        return 0;
    }
    const std::optional<ReadAsk> ask = AskOf(Cmd);
    if (!ask) return 0;
    // Any other read must carry exactly the asked length; a memory read asking 0x100 bytes that
    // gets 0xF0 returns RspDataLenErr.
    if (got == ask->len) return 0;
    Log(ModName).logError(StrFormat("Read error, mem addr:0x%llx asked 0x%llx bytes, got 0x%zx.",
                                    static_cast<unsigned long long>(ask->addr),
                                    static_cast<unsigned long long>(ask->len), got));
    return SharedDefs::RspDataLenErr;
}

void LPCRsp::Dump() const {
    if (Trace().TraceMsgEnable == 1) Log(ModName).log(StrFormat("RspDump:Len=%d", Lenth));
    if (Trace().TraceRspData) {
        TraceTime(ModName);
        Log(ModName).log(trans(RspBytes()));
    }
}

} // namespace LoaderCalls
