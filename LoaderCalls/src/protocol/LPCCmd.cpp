/*
 * Builds and sends one command frame in this order: command, sequence, the id pair, a 32-bit word
 * that CalLenWithCrc8 builds from the data length, the data, and a 32-bit frame check, each 32-bit
 * value little-endian. SetCommand records the code and lets SetRealCID choose between the original
 * and secure id pair from the negotiation state. UpdateSequece copies the sequence from LPCInfo.
 * In test mode the encoder corrupts the id, the length CRC or the FCS, depending on ErrCount. The
 * dump methods log the frame as tracing is configured.
 */
#include "LoaderCalls/LPCCmd.h"

#include "Journal/LogMgr.h"
#include "LoaderCalls/LPCInfo.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/LpcTrace.h"
#include "SharedDefs/CellWriter.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FrameCrc.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

using SharedDefs::Bytes;
using SharedDefs::StrFormat;

namespace {

Journal::CModLog& Log(const std::string& ModName) { return Journal::LogMgr::Instance().ModLog(ModName); }

// Values the test mode puts in place of the CID, the length CRC and the FCS.
constexpr std::uint8_t kTestBadCid = 0xFF;
constexpr std::uint8_t kTestBadLenCrc = 0xAA;
constexpr std::uint32_t kTestBadFcs = 0xFFEEDDCC;

} // namespace

LPCCmd::LPCCmd(LpcOwner& parent) : tLPCMgrParent(parent), ModName(parent.GetModName()) {}

std::uint8_t LPCCmd::GetOrgCIDV() const { return LPC_ORG_CIDV; }
std::uint8_t LPCCmd::GetOrgNCIDV() const { return LPC_ORG_NCIDV; }

// Fails without a command code. When secure download is configured, it also fails for any command
// but the negotiation until a negotiation has succeeded.
int LPCCmd::SetRealCID() {
    if (Command == 0) {
        Log(ModName).logError("SetRealCID command not set yet.");
        return SharedDefs::CommandMissMatchErr;
    }
    bool secure = false;
    if (ChkSecDldCfgSup() == 1) {
        if (ChkSecDldLastNegoSuc() != 1 && Command != LpcSecDldCtxNego) {
            Log(ModName).logError(StrFormat("None nego cmd 0x%x not allowed before nego succ.", Command));
            return SharedDefs::LPCmdNotNegotitatedErr;
        }
        // The negotiation itself always travels under the fixed pair.
        secure = Command != LpcSecDldCtxNego && ChkLastNegoRspSecMd() != 0;
    }
    // secure stays false when secure download is not configured, so the original pair is used;
    // secure ids need a nonzero mode from the last negotiation reply.
    if (secure) {
        CID = GetSecCIDV();
        NCID = GetSecNCIDV();
        RealCIDSettedCur = RealCIDSettedTypeSec;
    } else {
        CID = GetOrgCIDV();
        NCID = GetOrgNCIDV();
        RealCIDSettedCur = RealCIDSettedTypeOrg;
    }
    return 0;
}

void LPCCmd::Reset() {
    RealCIDSettedCur = RealCIDSettedTypeNone;
    Command = 0;
    Sequence = 0;
    CID = LPC_ORG_CIDV;
    NCID = LPC_ORG_NCIDV;
    Lenth = 0;
    Data.reset();
    FCS = 0;
}

int LPCCmd::SetCommand(std::uint8_t code) {
    Command = code;
    SetRealCID(); // a refusal leaves no pair chosen; the manager will not send
    return 0;
}

Bytes LPCCmd::TestAbnormalCase(Bytes msgbytes) const {
    if (!Trace().TestModeOn()) return msgbytes;
    // ErrCount picks one fault per attempt. At 0 the id byte (index 2) is overwritten. At 1 the
    // frame is cut to its eight-byte header and its last byte overwritten. At 2 TestAbnormalFCS
    // overwrites the frame check instead.
    if (ErrCount == 0) {
        msgbytes.at(2) = kTestBadCid;
        Log(ModName).logError("Cmd.CmdBytes test 1,  cmd id error now.");
    } else if (ErrCount == 1) {
        Log(ModName).logError("Cmd.CmdBytes test 2, len crc error now.");
        msgbytes.resize(8); // the data are left off
        msgbytes[7] = kTestBadLenCrc;
    }
    return msgbytes;
}

std::uint32_t LPCCmd::TestAbnormalFCS(std::uint32_t fcs) const {
    if (!Trace().TestModeOn() || ErrCount != 2) return fcs;
    Log(ModName).logError("Cmd.CmdBytes test 3, crc error now.");
    return kTestBadFcs;
}

Bytes LPCCmd::CmdBytes() {
    // The wire carries 24 bits; a longer count would announce a wrong length.
    if (Lenth > 0xFFFFFF)
        throw SharedDefs::CellRangeError(
            StrFormat("Lenth 0x%llx does not fit 3 byte(s)", static_cast<unsigned long long>(Lenth)));
    // After the four single bytes comes the length word, so the data start at offset 8.
    Bytes msg{Command, Sequence, CID, NCID};
    SharedDefs::PutLe32(msg, SharedDefs::CalLenWithCrc8(Lenth));
    if (Data) SharedDefs::PutBytes(msg, *Data);
    msg = TestAbnormalCase(std::move(msg));
    // The FCS is computed over the frame as the test mode may have altered it, and kept in FCS for
    // DumpFix.
    FCS = TestAbnormalFCS(SharedDefs::CalCrcWithOutCrc8(msg));
    SharedDefs::PutLe32(msg, FCS);
    return msg;
}

Bytes LPCCmd::CmdBytesFix() const {
    Bytes fix{Command, Sequence, CID, NCID};
    // The fixed header carries the raw length, not the CRC-coded word that CmdBytes sends.
    SharedDefs::PutLe32(fix, static_cast<std::uint32_t>(Lenth));
    return fix;
}

void LPCCmd::UpdateSequece(const LPCInfo& Info) { Sequence = Info.CurCmdSequence; }

void LPCCmd::Send(SharedDefs::SerialPort& ser) {
    TraceTime(ModName);
    ser.Write(CmdBytes());
    if (Trace().TraceCmdFlag) {
        // CmdBytes is encoded again only to log its length; it can throw CellRangeError just as
        // the write above can.
        const std::size_t len = CmdBytes().size();
        if (Data)
            Log(ModName).log(StrFormat("Cmd.Send:len=0x%zx, Data=0x%zx", len, Data->size()));
        else
            Log(ModName).log(StrFormat("Cmd.Send:len=0x%zx, Data=None", len));
        Dump();
    }
    Dump();
}

void LPCCmd::SendCmdDelay(SharedDefs::SerialPort& ser) {
    const std::size_t remain = CmdBytes().size();
    const Bytes Buff = CmdBytes();
    // Writes in eight-byte pieces with 0.1 s between them; a 20-byte frame goes as 8, 8 and 4
    // bytes.
    for (std::size_t i = 0; i < remain; i += 8) {
        Log(ModName).log(StrFormat("Cmd.SendCmdDelay remain now  = 0x%zx:", remain - i));
        const std::size_t end = i + 8 < remain ? i + 8 : remain;
        Log(ModName).log(StrFormat("Cmd.SendCmdDelay remain = 0x%zx:0x%zx", i, end));
        ser.Write(std::span(Buff).subspan(i, end - i));
        tLPCMgrParent.GetClock().SleepFor(SharedDefs::Seconds(0.1));
    }
}

void LPCCmd::Dump() {
    if (Trace().TraceMsgEnable == 1)
        Log(ModName).log(StrFormat("CmdDump:Len=%llu", static_cast<unsigned long long>(Lenth)));
    if (Trace().TraceSendData) {
        // An unencodable length is logged instead of thrown, so a dump does not raise the range
        // error.
        try {
            Log(ModName).log(trans(CmdBytes()));
        } catch (const SharedDefs::CellRangeError& e) {
            Log(ModName).log(StrFormat("CmdDump: frame not encodable: %s", e.what()));
        }
    }
}

void LPCCmd::DumpFix() {
    TraceTime(ModName);
    if (Trace().TraceMsgEnable == 1) Log(ModName).log("CmdDumpFix:");
    if (Trace().TraceSendData) Log(ModName).log(trans(CmdBytesFix()));
    if (Trace().TraceMsgEnable == 1) Log(ModName).log(StrFormat("Crc:0x%x", FCS));
}

} // namespace LoaderCalls
