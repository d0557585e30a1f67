#pragma once
// One command of the boot download protocol: encodes itself in the framing
// the port's `step` selects (0 boot ROM framing with an additive checksum on
// data frames, otherwise agent framing with the CRC-8 length byte and a
// CRC-32 trailer), writes itself, logs itself, and under the test-protocol
// switch damages agent-framing frames in a pattern keyed by the attempt.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/Clock.h"
#include "SharedDefs/SerialPort.h"

namespace Download {

class ProtocolInfo;

class ProtocolCmd {
public:
    ProtocolCmd(std::string modName, SharedDefs::Clock& clock = SharedDefs::SystemClock())
        : ModName(std::move(modName)), clock(&clock) {}

    // Every field but ModName and ErrCount back to its start value.
    void Reset();

    // The frame in the framing of ser.step; sets FCS. Throws
    // std::invalid_argument for a boot ROM data frame without data.
    SharedDefs::Bytes CmdBytes(const SharedDefs::SerialPort& ser);
    // The 8-byte header with the plain 32-bit length, for the header dump.
    SharedDefs::Bytes CmdBytesFix() const;

    // Data frames take the transfer record's data sequence number.
    void UpdateSequece(const ProtocolInfo& info);

    // Writes the frame: in flushed 64-byte pieces on the chip's ROM USB
    // serial port, else in one write; then the traces. Port errors pass.
    void Send(SharedDefs::SerialPort& ser);
    // Writes in 8-byte pieces with a 0.1 s pause after each.
    void SendCmdDelay(SharedDefs::SerialPort& ser);

    void Dump(const SharedDefs::SerialPort& ser);
    void DumpFix();

    // Fault-injection hooks; identity unless the test-protocol switch is on
    // and the frame is in agent framing.
    SharedDefs::Bytes TestAbnormalCase(SharedDefs::Bytes msgbytes) const;
    std::uint32_t TestAbnormalFCS(std::uint32_t fcs) const;
    SharedDefs::Bytes TestAbnormalDirtyData(SharedDefs::Bytes msgbytes) const;

    std::string ModName;
    std::uint8_t Command = 0;
    std::uint8_t Sequence = 0;
    std::uint8_t CID = 0xCD;
    std::uint8_t NCID = 0x32;
    std::uint32_t Lenth = 0; // declared length, never derived from Data
    std::optional<SharedDefs::Bytes> Data;
    std::uint32_t FCS = 0;
    int step = 0;     // framing of the last send
    int ErrCount = 0; // attempt number, set by the exchange

private:
    bool FaultInjectionOn() const;
    static void WritePacked(SharedDefs::SerialPort& ser, std::span<const std::uint8_t> frame);

    SharedDefs::Clock* clock;
};

} // namespace Download
