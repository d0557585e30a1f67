#pragma once
// One loader command frame:
//
//   command, sequence, CID, NCID (1 byte each), 24-bit length, CRC-8 of the
//   length bytes, data, CRC-32 (zlib) of all of it with the CRC-8 counted
//   as zero.
//
// The manager makes one per exchange: Reset, SetCommand (which picks the
// identity pair from the line's secure state), Data and Lenth, then per
// attempt ErrCount, UpdateSequece and Send. The frame is encoded afresh for
// every write and trace line; in the protocol test mode (TestProtocol equal
// to TestProtocolMagic) the first three attempts of an exchange are damaged
// on purpose: a wrong CID, a wrong length CRC, a wrong CRC-32.
#include <cstdint>
#include <optional>
#include <string>

#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/LpcOwner.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/SerialPort.h"

namespace LoaderCalls {

class LPCInfo;

class LPCCmd {
public:
    explicit LPCCmd(LpcOwner& parent);

    LpcOwner& tLPCMgrParent;
    std::string ModName;

    // Which identity pair CID and NCID hold.
    static constexpr int RealCIDSettedTypeNone = 0;
    static constexpr int RealCIDSettedTypeOrg = 1;
    static constexpr int RealCIDSettedTypeSec = 2;
    int RealCIDSettedCur = RealCIDSettedTypeNone;

    std::uint8_t Command = 0;
    std::uint8_t Sequence = 0;
    std::uint8_t CID = LPC_ORG_CIDV;
    std::uint8_t NCID = LPC_ORG_NCIDV;
    // Number of data bytes; the wire holds 24 bits, a larger value is refused
    // when the frame is encoded. Not compared with Data.
    std::uint64_t Lenth = 0;
    std::optional<SharedDefs::Bytes> Data;
    // The CRC-32 of the latest encoding.
    std::uint32_t FCS = 0;
    // Index of the current attempt of the exchange (0 to 4), set by the
    // manager before every send; only the test mode reads it.
    int ErrCount = 0;

    // Identity pair choice.
    int ChkSecDldCfgSup() { return tLPCMgrParent.ChkSecDldCfgSup(); }
    int ChkSecDldLastNegoSuc() { return tLPCMgrParent.ChkSecDldLastNegoSuc(); }
    int ChkLastNegoRspSecMd() { return tLPCMgrParent.ChkLastNegoRspSecMd(); }
    std::uint8_t GetOrgCIDV() const;
    std::uint8_t GetOrgNCIDV() const;
    std::uint8_t GetSecCIDV() { return tLPCMgrParent.GetSecCIDV(); }
    std::uint8_t GetSecNCIDV() { return tLPCMgrParent.GetSecNCIDV(); }
    int ChkRealCIDSetted() const { return RealCIDSettedCur == RealCIDSettedTypeNone ? 0 : 1; }
    // Picks the pair for Command: 0, or CommandMissMatchErr for command 0,
    // or LPCmdNotNegotitatedErr for any command but the negotiation on a
    // secure line not negotiated yet; a refusal leaves pair and choice.
    int SetRealCID();
    std::uint8_t GetSettedCID() const { return CID; }
    std::uint8_t GetSettedNCID() const { return NCID; }

    // Frame fields back to their defaults: no pair chosen, the fixed pair.
    void Reset();
    // Stores the code and picks the pair; a refused pick shows only in
    // ChkRealCIDSetted() and the log. Returns 0.
    int SetCommand(std::uint8_t code);

    // Test-mode hooks on the frame before its CRC-32 and on the CRC-32.
    SharedDefs::Bytes TestAbnormalCase(SharedDefs::Bytes msgbytes) const;
    std::uint32_t TestAbnormalFCS(std::uint32_t fcs) const;

    // The frame; stores its CRC-32 in FCS. Throws SharedDefs::CellRangeError
    // when Lenth does not fit 24 bits.
    SharedDefs::Bytes CmdBytes();
    // Command, sequence, CID, NCID and Lenth as a 32-bit word, for logs.
    SharedDefs::Bytes CmdBytesFix() const;
    void UpdateSequece(const LPCInfo& Info);

    // Writes the frame in one write, with trace lines. A frame that cannot be
    // encoded throws before anything is written.
    void Send(SharedDefs::SerialPort& ser);
    // Writes the frame in 8-byte pieces, 0.1 s apart.
    void SendCmdDelay(SharedDefs::SerialPort& ser);
    void Dump();
    void DumpFix();
};

} // namespace LoaderCalls
