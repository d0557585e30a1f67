/*
 * Builds the secure-download negotiation request and parses its reply. The request is a 4-byte
 * force-test word, a 64-byte signature, two CID bytes, reserved bytes, a flag and more reserved
 * bytes. The reply's first FixedByteLen bytes go to PeerSecDldMgrData. After those come a 32-bit
 * result bitmap at offset 16, a success byte at 20 and a mode byte at 21.
 */
#include "LoaderCalls/SecNegoCells.h"

#include "Journal/LogMgr.h"
#include "SharedDefs/CellWriter.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

using SharedDefs::Bytes;

void LPCSecDldNegoCell::Reset() {
    // SecDldForceTestMagic is left as it is, so a force-test request survives Reset.
    AgImgEcdsaSignBytes = Bytes(64, 0);
    SecDldLpcCIDByteLo = SecDldLpcCIDByteHi = 0;
    BLImgDevelopUpgEn = 0;
}

Bytes LPCSecDldNegoCell::to_bytes() const {
    SharedDefs::CellWriter w;
    w.U32(SecDldForceTestMagic, "SecDldForceTestMagic")
        .Raw(AgImgEcdsaSignBytes)
        .U8(SecDldLpcCIDByteLo, "SecDldLpcCIDByteLo")
        .U8(SecDldLpcCIDByteHi, "SecDldLpcCIDByteHi")
        .Raw(RsvBytesA)
        .U8(BLImgDevelopUpgEn, "BLImgDevelopUpgEn")
        .Raw(RsvBytesB);
    return w.Take();
}

void PeerSecDldMgrData::from_bytes(std::span<const std::uint8_t> data) {
    // Short data is only logged. The bytes that are present are still read below.
    if (data.size() < FixedByteLen)
        Journal::LogMgr::Instance().ModLog(ModName).logError(
            SharedDefs::StrFormat("PeerSecDldMgrData data len %zu, too short.", data.size()));
    std::uint8_t* fields[] = {&AgFuseSecurityEn,         &AgFuseDldDisable,       &AgMuxVectLegal,
                              &AgBRomOrBL1SecDldVect,    &AgBL1SecDldCtxValid,    &AgSecDldCtxCreatRequired,
                              &AgSecDldCtxCreatResult,   &AgSecDldCtxMapCIDLo,    &AgSecDldCtxMapCIDHi};
    // Nine one-byte fields are filled from bytes 0 to 8 in the listed order. Fields with no byte
    // present keep their earlier values.
    for (std::size_t i = 0; i < std::size(fields) && i < data.size(); ++i) *fields[i] = data[i];
}

LPCSecDldNegoRspCell::LPCSecDldNegoRspCell(std::string modName)
    : ModName(std::move(modName)), tPeerSecDldMgrData(ModName), DefinedCellLen(6 + PeerSecDldMgrData::FixedByteLen) {}

void LPCSecDldNegoRspCell::from_bytes(std::span<const std::uint8_t> data) {
    // The agent block never receives more than its fixed length, so later reply fields cannot
    // spill into it.
    tPeerSecDldMgrData.from_bytes(data.first(std::min(data.size(), PeerSecDldMgrData::FixedByteLen)));
    // Each trailing field is read only if its byte is present; a shorter reply leaves its earlier
    // value. The bitmap bytes 01 02 03 04 read as 0x04030201.
    if (data.size() >= 20) tNegoResultBitMap = SharedDefs::getint32(data.subspan(16));
    if (data.size() >= 21) SecDldNegoSuc = data[20];
    if (data.size() >= 22) SecDldNegoResultMd = data[21];
}

} // namespace LoaderCalls
