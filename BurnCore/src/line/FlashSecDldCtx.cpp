// The secure download context: the switches read per connect, the agent
// signature and the command-id word derived from it.
#include "line/FlashSecDldCtx.h"

#include <exception>

#include "Image/ImageInfo.h"
#include "Journal/ExceptionHook.h"
#include "Journal/LogMgr.h"
#include "Journal/LogNames.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FrameCrc.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"
#include "line/FlashOperation.h"

namespace BurnCore {

using SharedDefs::StrFormat;

FlashSecDldCtx::FlashSecDldCtx(const FlashOperation& parent) : tLineParent(parent), ModName(parent.ModName) {}

// Resets only the negotiation outcome and the command-id pair. The loaded signature, the derived
// word, SecDldCfgSupport and both switches stay, so the next negotiation reuses them without
// reading the agent image again.
void FlashSecDldCtx::ForgetNegotiation() {
    SecDldCtxNegoPend = 1;
    SecDldCtxLastNegoSuc = 0;
    SDCLastNegoRspSecMd = 0;
    LPCSecCIDV = 0xFF;
    LPCSecNCIDV = 0;
    ConnPeerInstType = SharedDefs::ConnPeerInstUnknown;
}

// The force-test switch is read before the support check, so it is set even when secure download
// is off. When bl1_sec_dld_support is anything but 1, only SecDldCfgSupport changes; a signature
// and pair from an earlier load stay.
int FlashSecDldCtx::LoadSecDldCfg(SharedDefs::ParaArgs& args) {
    SecNegoForceCreatTest = args.sec_nego_force_creat_test != 0 ? 1 : 0;
    if (args.bl1_sec_dld_support != 1) {
        SecDldCfgSupport = 0;
        return 0;
    }
    BLImgDevelopUpgEn = args.tTransPara && args.tTransPara->GetAssoPara().sec_dld_blimg_develop_upg_en ? 1 : 0;
    // On a failed load the code is returned before the pair is split, and SecDldCfgSupport keeps
    // its earlier value.
    if (const int ret = LoadImgAgData(args)) return ret;
    // The word splits into the pair. For example, a CRC-8 of 0x3C gives the word 0xA53C, so
    // LPCSecCIDV is 0x3C and LPCSecNCIDV is 0xA5.
    LPCSecCIDV = static_cast<std::uint8_t>(SecDldLpcCIDWord16 & 0xFF);
    LPCSecNCIDV = static_cast<std::uint8_t>(SecDldLpcCIDWord16 >> 8);
    SecDldCfgSupport = 1;
    return 0;
}

int FlashSecDldCtx::LoadImgAgData(SharedDefs::ParaArgs& args) {
    // These writes change the caller's record, and they stay after return: sign_rawhd is emptied,
    // headpath and bodypath name the agent files, and imgid is replaced by the agent's id.
    args.sign_rawhd.clear();
    args.headpath = args.aghead_biname;
    args.bodypath = args.ag_biname;
    Image::ImageInfo agent;
    agent.InitInfo(args, "agentboot");
    args.imgid = agent.GetImgId();
    try {
        // Both catch paths log and return UnknownExceptError, which leaves the stored signature,
        // word and pending flag as they were.
        if (const int ret = agent.GenAgImghd(args)) return ret;
    } catch (const std::exception& e) {
        auto& log = Journal::LogMgr::Instance().ModLog(ModName);
        log.logError(Journal::DescribeException(e));
        log.logError("GetDldCtxFrImgAg except");
        return SharedDefs::UnknownExceptError;
    } catch (...) {
        Journal::LogMgr::Instance().ModLog(ModName).logError("GetDldCtxFrImgAg except");
        return SharedDefs::UnknownExceptError;
    }
    const auto& sign = agent.GetImghd()->GetEcdsaSign();
    AgImgEcdsaSignBytes.assign(sign.begin(), sign.end());
    Journal::LogMgr::Instance()
        .ModLog(Journal::LogNames::Main)
        .logWarn(StrFormat("GetDldCtxFrImgAg  AgImgEcdsaSignBytes %s", SharedDefs::trans(AgImgEcdsaSignBytes).c_str()));
    MapSecLpcCIdAlgo(AgImgEcdsaSignBytes);
    // A new signature makes a fresh negotiation due.
    SecDldCtxNegoPend = 1;
    return 0;
}

void FlashSecDldCtx::MapSecLpcCIdAlgo(const SharedDefs::Bytes& src_bytes) {
    SecDldLpcCIDWord16 = static_cast<std::uint16_t>(SharedDefs::crc8(src_bytes) | (SecDldLpcCIDHighByte << 8));
}

} // namespace BurnCore
