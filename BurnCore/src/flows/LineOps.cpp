// The line object's burn flows and single operations: each runs the flow of
// the same name on this line.
#include "HostMsgs/RunTmCtl.h"
#include "HostMsgs/RunTmCtlPara.h"
#include "LoaderCalls/FetchCells.h"
#include "flows/Flows.h"
#include "flows/LineFlows.h"
#include "flows/SingleOps.h"
#include "line/FlashOperation.h"

namespace BurnCore {

using SharedDefs::ParaArgs;

int FlashOperation::Burn(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::Burn(line, args);
}
int FlashOperation::BurnOne(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::BurnOne(line, args);
}
int FlashOperation::WCLTryChkChocFlxChipId(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::WCLTryChkChocFlxChipId(line, args);
}

// ---- Single operations ------------------------------------------------------

namespace {
constexpr Flows::GuardTexts EraseTexts{"FlashErase except", false};
}

int FlashOperation::EfuseRead(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::PlainLoaderCall(line, args, "EfuseRead", [&] { return tLPCMgr.LPCEFuseRead(args); });
}
int FlashOperation::EfuseBurn(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::PlainLoaderCall(line, args, "EfuseBurn", [&] { return tLPCMgr.LPCEFuseBurn(args); });
}
int FlashOperation::ExtStorRead(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::PlainLoaderCall(line, args, "ExtStorRead", [&] { return tLPCMgr.LPCExtStorRead(args); });
}
int FlashOperation::MemRead(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::PlainLoaderCall(line, args, "MemRead", [&] { return tLPCMgr.LPCMemRd(args); });
}
int FlashOperation::MemWrite(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::PlainLoaderCall(line, args, "MemWrite", [&] { return tLPCMgr.LPCMemWr(args); });
}
int FlashOperation::ExtFlhErase(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::GuardedLoaderCall(line, args, "ExtFlhErase", [&] { return tLPCMgr.LPCETCEraseEFStor(args); },
                                    {"LPCETCEraseEFStor except", true});
}
int FlashOperation::FlashErase(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::GuardedLoaderCall(line, args, "FlashErase", [&] { return tLPCMgr.LPCFlashErase(args); },
                                    EraseTexts);
}
int FlashOperation::TurnSecDld(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::TurnSecDld(line, args, [&] { return tLPCMgr.LPCTurnSecDld(args); });
}
int FlashOperation::SysReset(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::SysReset(line, args, [&] { return tLPCMgr.LPCSysReset(args); });
}
int FlashOperation::SetTermMode(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::GuardedLoaderCall(line, args, "SetTermMode", [&] { return tLPCMgr.LPCETCSetTermMd(args); },
                                    {"SwtRstToPwDn except", false});
}
int FlashOperation::ExecRunTmCfg(ParaArgs& args) {
    Flows::LineFlows line(*this);
    HostMsgs::PrRunTmCtlParaCls rec;
    return Flows::ExecRunTmCfg(
        line, args,
        [&](bool& enabled) {
            const int ret = HostMsgs::GetPrRunTmCtlPara(args, rec);
            enabled = rec.GetRunTmCtlEn() == 1;
            return ret;
        },
        [&] { return tLPCMgr.LPCETCRunTmCfg(args, rec); });
}
int FlashOperation::FlashUUIDRd(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::FlashUUIDRd(line, args, [&] { return tLPCMgr.LPCReadUUID(args); });
}
int FlashOperation::FetchChipID(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::FetchChipID(line, args);
}
int FlashOperation::FetchFbDevVer(ParaArgs& args) {
    Flows::LineFlows line(*this);
    return Flows::FetchFbDevVer(line, args);
}

} // namespace BurnCore
