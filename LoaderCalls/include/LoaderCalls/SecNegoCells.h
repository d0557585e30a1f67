#pragma once
// The secure download negotiation (0xDC): the 80-byte request and the
// 22-byte reply, whose first 16 bytes are the agent's secure download state.
#include <cstdint>
#include <span>
#include <string>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/Constants.h"

namespace LoaderCalls {

// SecDldForceTestMagic (32-bit), the agent image's signature as stored (64
// bytes), the low and high byte of the secure command identity word, 2
// reserved bytes, BLImgDevelopUpgEn, 7 reserved bytes.
class LPCSecDldNegoCell {
public:
    std::int64_t SecDldForceTestMagic = 0;
    SharedDefs::Bytes AgImgEcdsaSignBytes = SharedDefs::Bytes(64, 0);
    std::int64_t SecDldLpcCIDByteLo = 0;
    std::int64_t SecDldLpcCIDByteHi = 0;
    SharedDefs::Bytes RsvBytesA = SharedDefs::Bytes(2, 0);
    std::int64_t BLImgDevelopUpgEn = 0;
    SharedDefs::Bytes RsvBytesB = SharedDefs::Bytes(7, 0);

    void SetSignBytes(SharedDefs::Bytes SignBytes) { AgImgEcdsaSignBytes = std::move(SignBytes); }
    void SetMapSecLpcCId(std::uint64_t Word16) {
        SecDldLpcCIDByteLo = static_cast<std::int64_t>(Word16 & 0xFF);
        SecDldLpcCIDByteHi = static_cast<std::int64_t>((Word16 >> 8) & 0xFF);
    }
    void SetBLImgDevelopUpgFlag(std::int64_t UpgEn) { BLImgDevelopUpgEn = UpgEn; }
    void SecNegoForceCrTest() { SecDldForceTestMagic = SharedDefs::SecNegoForceTestMagic; }
    // Signature, identity bytes and flag back; the force-test word and the
    // reserved bytes stay.
    void Reset();
    SharedDefs::Bytes to_bytes() const; // throws SharedDefs::CellRangeError
};

// The agent's secure download state: bytes 0 to 8, one field each; 9 to 15
// reserved.
class PeerSecDldMgrData {
public:
    explicit PeerSecDldMgrData(std::string modName) : ModName(std::move(modName)) {}

    static constexpr std::size_t FixedByteLen = 16;
    static constexpr int AgSecDldCtxCreatNone = 0;
    static constexpr int AgSecDldCtxCreatSuc = 1;

    std::string ModName;
    std::uint8_t AgFuseSecurityEn = 0;
    std::uint8_t AgFuseDldDisable = 0;
    std::uint8_t AgMuxVectLegal = 0;
    std::uint8_t AgBRomOrBL1SecDldVect = 0;
    std::uint8_t AgBL1SecDldCtxValid = 0;
    std::uint8_t AgSecDldCtxCreatRequired = 0;
    std::uint8_t AgSecDldCtxCreatResult = 0;
    std::uint8_t AgSecDldCtxMapCIDLo = 0;
    std::uint8_t AgSecDldCtxMapCIDHi = 0;
    SharedDefs::Bytes RsvBytes = SharedDefs::Bytes(7, 0);

    // Fewer than 16 bytes are logged; fields beyond the data keep their
    // values.
    void from_bytes(std::span<const std::uint8_t> data);
};

// The agent state, the result bitmap (32-bit), success and result mode.
class LPCSecDldNegoRspCell {
public:
    explicit LPCSecDldNegoRspCell(std::string modName);

    static constexpr int SecDldNegoSecNotSup = 0;
    static constexpr int SecDldNegoSecSupport = 1;

    std::string ModName;
    PeerSecDldMgrData tPeerSecDldMgrData;
    std::size_t DefinedCellLen;
    std::uint32_t tNegoResultBitMap = 0;
    std::uint8_t SecDldNegoSuc = 0;
    std::uint8_t SecDldNegoResultMd = 0;

    // Reads the first 22 bytes; fields beyond shorter data keep their values.
    void from_bytes(std::span<const std::uint8_t> data);
    int ChkNegoSuc() const { return SecDldNegoSuc == 1 ? 1 : 0; }
    std::size_t GetDefinedCellLen() const { return DefinedCellLen; }
    std::uint32_t GetNegoResultBitMap() const { return tNegoResultBitMap; }
    int GetNegoRspResultMd() const { return SecDldNegoResultMd; }
};

} // namespace LoaderCalls
