#pragma once
// The secure download context of one line: whether secure download is in
// force for the current command, what the agent gets in the negotiation (the
// agent image's 64-byte signature, the command-id word derived from it, the
// development-upgrade flag, the force-test switch), whether a negotiation is
// due, how the last one ended and which command-id pair loader frames carry
// afterwards.
//
// Used only by the thread that runs its line's command; no lock.
#include <cstdint>
#include <string>

#include "LoaderCalls/LpcLineParent.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

class FlashOperation;

// High byte of the secure command-id word: one constant for every line and
// every agent image.
inline constexpr std::uint8_t SecDldLpcCIDHighByte = 0xA5;

class FlashSecDldCtx final : public LoaderCalls::SecDldCtxLink {
public:
    explicit FlashSecDldCtx(const FlashOperation& parent);

    int ChkSecDldCfgSup() const { return SecDldCfgSupport; }
    std::int64_t ChkSecNegoForceCrTest() override { return SecNegoForceCreatTest; }
    int ChkSecDldLastNegoSuc() const { return SecDldCtxLastNegoSuc; }
    int ChkLastNegoRspSecMd() const { return SDCLastNegoRspSecMd == 1 ? 1 : 0; }
    std::uint8_t GetLPCSecCIDV() const { return LPCSecCIDV; }
    std::uint8_t GetLPCSecNCIDV() const { return LPCSecNCIDV; }
    void SetConnPeerInstType(int ConnPeerInstTp) { ConnPeerInstType = ConnPeerInstTp; }
    std::int64_t GetBLImgDevelopUpgFlag() override { return BLImgDevelopUpgEn; }
    void SetSecDldLastNegoSuc() override { SecDldCtxLastNegoSuc = 1; }
    void SetSecDldLastNegoFail() override { SecDldCtxLastNegoSuc = 0; }
    void SetLastNegoRspSecMd(int NegoRspSecMd) override { SDCLastNegoRspSecMd = NegoRspSecMd; }
    int ChkDldCtxNegoPend() const { return SecDldCtxNegoPend; }
    SharedDefs::Bytes GetSignBytes() override { return AgImgEcdsaSignBytes; }
    std::uint16_t GetMapSecLpcCId() override { return SecDldLpcCIDWord16; }

    // Decides whether secure download is in force for the command and, when
    // it is, loads the agent signature and sets the secure pair. 0 or the
    // signature load's code.
    int LoadSecDldCfg(SharedDefs::ParaArgs& args);
    // The agent signature from an agent image record of the context's own,
    // and the word derived from it: 0 or a code.
    int LoadImgAgData(SharedDefs::ParaArgs& args);
    // SecDldLpcCIDWord16 from src_bytes: CRC-8 low, the fixed byte high.
    void MapSecLpcCIdAlgo(const SharedDefs::Bytes& src_bytes);
    // Back to the state before any negotiation, for a board the line has not
    // negotiated with: negotiation due, no outcome, the plain command-id pair.
    void ForgetNegotiation();

    const FlashOperation& tLineParent;
    const std::string ModName;
    int SecDldCfgSupport = 0;
    std::int64_t SecNegoForceCreatTest = 0;
    int SecDldCtxNegoPend = 1;
    int SecDldCtxLastNegoSuc = 0;
    int SDCLastNegoRspSecMd = 0;
    SharedDefs::Bytes AgImgEcdsaSignBytes;
    std::uint16_t SecDldLpcCIDWord16 = 0;
    std::uint8_t LPCSecCIDV = 0xFF;
    std::uint8_t LPCSecNCIDV = 0;
    int ConnPeerInstType = SharedDefs::ConnPeerInstUnknown;
    std::int64_t BLImgDevelopUpgEn = 0;
};

} // namespace BurnCore
