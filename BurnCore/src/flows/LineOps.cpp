// The line's device operations, the one place where each meets its flow:
// each runs the flow of the same name on the line itself.
#include "HostMsgs/RunTmCtl.h"
#include "HostMsgs/RunTmCtlPara.h"
#include "LoaderCalls/FetchCells.h"
#include "flows/Flows.h"
#include "flows/InputPreCheck.h"
#include "flows/SingleOps.h"
#include "line/FlashOperation.h"

namespace BurnCore {

using SharedDefs::ParaArgs;

// Each of these three hands the whole line to the flow of the same name and returns that flow's
// code unchanged.
int FlashOperation::Burn(ParaArgs& args) { return Flows::Burn(*this, args); }
int FlashOperation::BurnOne(ParaArgs& args) { return Flows::BurnOne(*this, args); }
int FlashOperation::WCLTryChkChocFlxChipId(ParaArgs& args) { return Flows::WCLTryChkChocFlxChipId(*this, args); }

// ---- Single operations ------------------------------------------------------

namespace {
// Used by FlashErase only. Its trace flag is false, so an exception is logged with this text but
// its details are not printed.
constexpr Flows::GuardTexts EraseTexts{"FlashErase except", false};
}

// The plain calls run their input check before any connect, so a bad file or range is refused with
// nothing sent. An exception from the loader call is not caught on this path and leaves the port
// open.
int FlashOperation::EfuseRead(ParaArgs& args) {
    return Flows::PlainLoaderCall(*this, args, "EfuseRead", [&] { return tLPCMgr.LPCEFuseRead(args); },
                                  Flows::PreCheckEFuseRead);
}
int FlashOperation::EfuseBurn(ParaArgs& args) {
    return Flows::PlainLoaderCall(*this, args, "EfuseBurn", [&] { return tLPCMgr.LPCEFuseBurn(args); },
                                  Flows::PreCheckEFuseBurn);
}
int FlashOperation::ExtStorRead(ParaArgs& args) {
    return Flows::PlainLoaderCall(*this, args, "ExtStorRead", [&] { return tLPCMgr.LPCExtStorRead(args); },
                                  Flows::PreCheckExtStorRead);
}
int FlashOperation::MemRead(ParaArgs& args) {
    return Flows::PlainLoaderCall(*this, args, "MemRead", [&] { return tLPCMgr.LPCMemRd(args); },
                                  Flows::PreCheckMemRead);
}
int FlashOperation::MemWrite(ParaArgs& args) {
    return Flows::PlainLoaderCall(*this, args, "MemWrite", [&] { return tLPCMgr.LPCMemWr(args); },
                                  Flows::PreCheckMemWrite);
}
// Guarded with the trace on but with no input check, so after the connect the erase goes out with
// whatever args hold.
int FlashOperation::ExtFlhErase(ParaArgs& args) {
    return Flows::GuardedLoaderCall(*this, args, "ExtFlhErase", [&] { return tLPCMgr.LPCETCEraseEFStor(args); },
                                    {"LPCETCEraseEFStor except", true});
}
int FlashOperation::FlashErase(ParaArgs& args) {
    return Flows::GuardedLoaderCall(*this, args, "FlashErase", [&] { return tLPCMgr.LPCFlashErase(args); },
                                    EraseTexts, Flows::PreCheckFlashErase);
}
// Neither of these runs an input check; instead their flows add the secure-mode gate and the
// agent-status gate before the loader call.
int FlashOperation::TurnSecDld(ParaArgs& args) {
    return Flows::TurnSecDld(*this, args, [&] { return tLPCMgr.LPCTurnSecDld(args); });
}
int FlashOperation::SysReset(ParaArgs& args) {
    return Flows::SysReset(*this, args, [&] { return tLPCMgr.LPCSysReset(args); });
}
int FlashOperation::SetTermMode(ParaArgs& args) {
    return Flows::GuardedLoaderCall(*this, args, "SetTermMode", [&] { return tLPCMgr.LPCETCSetTermMd(args); },
                                    {"SwtRstToPwDn except", false});
}
int FlashOperation::ExecRunTmCfg(ParaArgs& args) {
    // The record lives outside both lambdas so that the one build fills is the one the loader call
    // sends. Both lambdas capture it by reference and are used only within this call.
    HostMsgs::PrRunTmCtlParaCls rec;
    return Flows::ExecRunTmCfg(
        *this, args,
        [&](bool& enabled) {
            const int ret = HostMsgs::GetPrRunTmCtlPara(args, rec);
            // Only a flag of exactly 1 counts as enabled; any other value makes the flow return 0
            // without connecting.
            enabled = rec.GetRunTmCtlEn() == 1;
            return ret;
        },
        [&] { return tLPCMgr.LPCETCRunTmCfg(args, rec); });
}
int FlashOperation::FlashUUIDRd(ParaArgs& args) {
    return Flows::FlashUUIDRd(*this, args, [&] { return tLPCMgr.LPCReadUUID(args); });
}
int FlashOperation::FetchChipID(ParaArgs& args) { return Flows::FetchChipID(*this, args); }
int FlashOperation::FetchFbDevVer(ParaArgs& args) { return Flows::FetchFbDevVer(*this, args); }

} // namespace BurnCore
