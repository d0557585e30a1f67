// The line's device operations that the burn flows carry. Until the flows
// are part of the line object, each refuses with the answer the command
// entry gives for a line it cannot have.
#include "FlashLineOne.h"

#include "SharedDefs/ErrorCodes.h"

namespace BurnCore {

namespace {

int NotInThisBuild(FlashLineOne& line, const char* op) {
    line.Log().logError(std::string(op) + ": the burn flows are not available in this build");
    return SharedDefs::LineNotExistError;
}

} // namespace

#define LINE_FLOW(Name) \
    int FlashLineOne::Name(Args&) { return NotInThisBuild(*this, #Name); }
LINE_FLOW(Burn)
LINE_FLOW(BurnOne)
LINE_FLOW(MemRead)
LINE_FLOW(MemWrite)
LINE_FLOW(ExtStorRead)
LINE_FLOW(ExtFlhErase)
LINE_FLOW(FlashErase)
LINE_FLOW(TurnSecDld)
LINE_FLOW(SysReset)
LINE_FLOW(SetTermMode)
LINE_FLOW(ExecRunTmCfg)
LINE_FLOW(FlashUUIDRd)
LINE_FLOW(EfuseRead)
LINE_FLOW(EfuseBurn)
LINE_FLOW(FetchChipID)
LINE_FLOW(FetchFbDevVer)
LINE_FLOW(WCLTryChkChocFlxChipId)
#undef LINE_FLOW

} // namespace BurnCore
