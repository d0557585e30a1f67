#pragma once
// One loader reply frame and its checks:
//
//   command, sequence, CID, NCID, status (0 accepted, NACK 1), length byte n,
//   n data bytes, CRC-32 (zlib) of everything before it.
//
// Two replies are not read by their length byte alone: a flash block read
// (0x24) reply that accepts and says 0xFA carries 65,536 data bytes (an
// acknowledgement must say it), and a system reset reply (0xAA) may arrive
// with a garbled length byte, which is repaired from the number of bytes
// waiting. A reset reply with a bad CRC is still taken as answered when it
// looks like one (IsLikelyResetRsp). A read's reply must carry exactly what
// the read asked (CheckReadLen).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "LoaderCalls/LpcOwner.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/RspFields.h"
#include "SharedDefs/SerialPort.h"

namespace LoaderCalls {

class LPCCmd;

// Lenth keeps the length byte as received, also when the data count
// differed; Data and FCS are set together, once the whole frame arrived;
// NackErrorCode is set by CheckRsp.
class LPCRsp : public SharedDefs::RspFields {
public:
    explicit LPCRsp(LpcOwner& parent);

    LpcOwner& tLPCMgrParent;
    std::string ModName;

    // Reads one reply to Cmd: 0, UartReadWriteTimeOutErr for a short read,
    // CmdParaError for a block read reply of status 0 without the 0xFA
    // marker.
    int RecvRsp(SharedDefs::SerialPort& ser, const LPCCmd& Cmd);
    // The number of data bytes to read for a reset reply whose length byte
    // is Lenth: outside 4 to 8, after 0.5 s, 8 or 4 when that many bytes
    // (and the CRC) are waiting.
    std::size_t FixSysResetRspLen(std::uint8_t Lenth, SharedDefs::SerialPort& ser, const LPCCmd& Cmd);
    // The frame rebuilt from the fields (the length byte as received).
    SharedDefs::Bytes RspBytes() const;
    // 1 when the reply is what a resetting device sends: the command's own
    // identity pair with 8 data bytes, or any aligned byte pair of the first
    // 8 data bytes equal to 5A 7A ("Zz") or to that pair of the reset
    // acknowledgement; agents answer a reset in either form.
    int IsLikelyResetRsp(const LPCCmd& Cmd) const;

    // 1 when the received CRC-32 is right, else 0 with an error line.
    int CheckCrc(const LPCCmd& Cmd) const;
    // 0 for a usable reply, NACK for a refusal (the code in NackErrorCode),
    // else CrcCheckError, CommandMissMatchErr, SequenceCheckError,
    // CommandIDError or RspDataLenErr.
    int CheckRsp(const LPCCmd& Cmd);
    // For an accepted reply to a read: 0 when it carries exactly what the
    // request asked (a memory read its length, a block read 65,536 bytes,
    // whatever the status, an eFuse read one whole image, whose digest is
    // then checked and a mismatch only told), else RspDataLenErr with a line
    // naming both lengths. Other replies pass.
    int CheckReadLen(const LPCCmd& Cmd) const;
    void Dump() const;
};

} // namespace LoaderCalls
