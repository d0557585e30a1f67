#pragma once
// The answer side of one exchange: reads a reply frame off the port, re-encodes
// it for traces and its check value, and validates it against the command.
#include <string>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/RspFields.h"
#include "SharedDefs/SerialPort.h"

namespace Download {

class ProtocolCmd;

class ProtocolRsp : public SharedDefs::RspFields {
public:
    explicit ProtocolRsp(std::string modName) : ModName(std::move(modName)) {}

    // Every field 0 (the framing too), no data.
    void Reset();

    // Reads one reply with the port's read timeout in force: 0,
    // DownloadBreakError (the global-reset marker in place of the fixed part)
    // or UartReadWriteTimeOutErr (any short read). Port errors pass.
    int RecvRsp(SharedDefs::SerialPort& ser, const ProtocolCmd& cmd);
    // The frame re-encoded from the fields; the CRC-32 only in agent framing.
    SharedDefs::Bytes RspBytes() const;
    // 1 when the frame's check value holds (always in boot ROM framing).
    int CheckCrc(const ProtocolCmd& cmd) const;

    // 0 for a valid accepting answer, NACK for a well-formed refusal (its
    // 4-byte code in NackErrorCode), else the code of the first failed test.
    int CheckRsp(const ProtocolCmd& cmd);
    // 0 for a done answer carrying the loader identity pair.
    int CheckDoneCmdRsp(const ProtocolCmd& cmd) const;
    void Dump() const;

    std::string ModName;
    int step = 0; // the framing of the last reply read: 0 boot ROM, 1 agent
};

} // namespace Download
