/*
 * Builds command frames and writes them to the port. A frame is the command, sequence, CID and
 * NCID bytes, a four-byte little-endian length, the data, and a checksum. ser.step chooses the
 * framing. Step 0 (ROM) uses the raw length and an additive checksum that is appended only for
 * data commands; otherwise the length goes through CalLenWithCrc8 and a CRC over the frame is
 * appended. Send records the port's step, which turns on fault injection in test mode, and reads
 * ErrCount, which MsgProcess sets on each attempt.
 */
#include "Download/ProtocolCmd.h"

#include <algorithm>
#include <stdexcept>

#include "DldLog.h"
#include "Download/FrameChecks.h"
#include "Download/ProtocolConsts.h"
#include "Download/ProtocolInfo.h"
#include "Download/TraceSwitches.h"
#include "SharedDefs/FrameCrc.h"

namespace Download {

using SharedDefs::Bytes;
using SharedDefs::SerialPort;

namespace {
constexpr std::size_t kPackPiece = 64;  // packet mode on the ROM USB serial port
constexpr std::size_t kDelayPiece = 8;  // paced send
constexpr SharedDefs::Seconds kDelayPause{0.1};
} // namespace

void ProtocolCmd::Reset() {
    Command = 0;
    Sequence = 0;
    CID = CIDV;
    NCID = NCIDV;
    Lenth = 0;
    Data.reset();
    FCS = 0;
    step = 0;
}

bool ProtocolCmd::FaultInjectionOn() const { return step != 0 && Trace().TestModeOn(); }

// The checksum is also stored in FCS. In ROM framing it is the sum of the eight header bytes plus,
// for data commands only, every data byte, in wrapping 32-bit arithmetic. For other ROM commands
// nothing is appended and FCS stays 0.
Bytes ProtocolCmd::CmdBytes(const SerialPort& ser) {
    const bool romFraming = ser.step == 0;
    // In the drivers, this exception reaches Guarded's catch-all and ends as LineExceptError.
    if (romFraming && Command == DownloadDataCmd && !Data)
        throw std::invalid_argument("DownloadDataCmd without data");
    Bytes msg{Command, Sequence, CID, NCID};
    SharedDefs::PutLe32(msg, romFraming ? Lenth : CalLenWithCrc8(Lenth));
    if (Data) SharedDefs::PutBytes(msg, *Data);
    std::uint32_t fcs = 0;
    if (romFraming) {
        for (std::size_t i = 0; i < 8; ++i) fcs += msg[i];
        if (Command == DownloadDataCmd) {
            for (std::uint8_t b : *Data) fcs += b;
            SharedDefs::PutLe32(msg, fcs);
        }
    } else {
        // The header is damaged before the CRC is computed, so the CRC covers the damaged bytes.
        msg = TestAbnormalCase(std::move(msg));
        fcs = TestAbnormalFCS(SharedDefs::CalCrcWithOutCrc8(msg));
        SharedDefs::PutLe32(msg, fcs);
    }
    msg = TestAbnormalDirtyData(std::move(msg));
    FCS = fcs;
    return msg;
}

// The header alone, with the raw length and no data or checksum, for tracing.
Bytes ProtocolCmd::CmdBytesFix() const {
    Bytes msg{Command, Sequence, CID, NCID};
    SharedDefs::PutLe32(msg, Lenth);
    return msg;
}

// Only data commands take their sequence from the record; other commands keep the value already
// set.
void ProtocolCmd::UpdateSequece(const ProtocolInfo& info) {
    if (Command == DownloadDataCmd) Sequence = info.CurDownCmdSequence;
}

void ProtocolCmd::Send(SerialPort& ser) {
    step = ser.step;
    TraceTime(ModName);
    const Bytes msg = CmdBytes(ser);
    // An empty rom_vcom_flag counts as 0, which means a single write.
    if (ser.rom_vcom_flag.value_or(0) == 1)
        WritePacked(ser, msg);
    else
        ser.Write(msg);
    if (Trace().TraceCmdFlag) {
        if (Data)
            ModLogOf(ModName).log(StrFormat("Cmd.Send:len=0x%zx, Data=0x%zx", msg.size(), Data->size()));
        else
            ModLogOf(ModName).log(StrFormat("Cmd.Send:len=0x%zx, Data=None", msg.size()));
    }
    Dump(ser);
}

void ProtocolCmd::WritePacked(SerialPort& ser, std::span<const std::uint8_t> all) {
    // Writes in 64-byte pieces and drains after each. For example, 150 bytes go out as 64, 64 and
    // 22.
    for (std::size_t i = 0; i < all.size(); i += kPackPiece) {
        ser.Write(all.subspan(i, std::min(kPackPiece, all.size() - i)));
        ser.Drain();
    }
}

// Writes 8-byte pieces, sleeping 0.1 s after each. It does not log the frame through Dump.
void ProtocolCmd::SendCmdDelay(SerialPort& ser) {
    step = ser.step;
    const Bytes msg = CmdBytes(ser);
    const std::span<const std::uint8_t> all(msg);
    for (std::size_t i = 0; i < all.size(); i += kDelayPiece) {
        const std::size_t end = std::min(i + kDelayPiece, all.size());
        ModLogOf(ModName).log(StrFormat("Cmd.SendCmdDelay remain now  = 0x%zx:", all.size() - i));
        ModLogOf(ModName).log(StrFormat("Cmd.SendCmdDelay remain = 0x%zx:0x%zx", i, end));
        ser.Write(all.subspan(i, end - i));
        clock->SleepFor(kDelayPause);
    }
}

void ProtocolCmd::Dump(const SerialPort& ser) {
    if (Trace().TraceMsgEnable == 1) ModLogOf(ModName).log(StrFormat("CmdDump:Len=%u", Lenth));
    // Rebuilds the frame through CmdBytes, which sets FCS again. In test mode the logged frame
    // carries the same injected faults.
    if (Trace().TraceSendData) ModLogOf(ModName).log(trans(CmdBytes(ser)));
}

void ProtocolCmd::DumpFix() {
    TraceTime(ModName);
    if (Trace().TraceMsgEnable == 1) ModLogOf(ModName).log("CmdDumpFix:");
    if (Trace().TraceCmdFlag) ModLogOf(ModName).log(trans(CmdBytesFix()));
    if (Trace().TraceMsgEnable == 1) ModLogOf(ModName).log(StrFormat("Crc:0x%x", FCS));
}

// On the first attempt (ErrCount 0) the CID byte becomes 0xFF. On the second (ErrCount 1) the
// frame is cut to 7 bytes and 0xAA replaces the last length byte. Later attempts go out normally.
Bytes ProtocolCmd::TestAbnormalCase(Bytes msgbytes) const {
    if (!FaultInjectionOn()) return msgbytes;
    msgbytes.at(2) = CIDV;
    if (ErrCount == 0) {
        msgbytes[2] = 0xFF;
        ModLogOf(ModName).logError("Cmd.CmdBytes test 1,  cmd id error now.");
    } else if (ErrCount == 1) {
        ModLogOf(ModName).logError("Cmd.CmdBytes test 2, len crc error now.");
        msgbytes.resize(7);
        msgbytes.push_back(0xAA);
    }
    return msgbytes;
}

// Only the third attempt (ErrCount 2) of a data command gets the wrong checksum.
std::uint32_t ProtocolCmd::TestAbnormalFCS(std::uint32_t fcs) const {
    if (!FaultInjectionOn() || ErrCount != 2 || Command != DownloadDataCmd) return fcs;
    ModLogOf(ModName).logError(StrFormat("Cmd.CmdBytes test %d, crc error now.", ErrCount));
    return 0xFFEEDDCC;
}

// Returns the frame unchanged.
Bytes ProtocolCmd::TestAbnormalDirtyData(Bytes msgbytes) const { return msgbytes; }

} // namespace Download
