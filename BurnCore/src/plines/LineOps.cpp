// The line's device operations: the command entries reach the line object's
// operations through the registry's view of a line.
#include "FlashLineOne.h"

namespace BurnCore {

#define LINE_OP(Name) \
    int FlashLineOne::Name(Args& args) { return FlashOperation::Name(args); }
LINE_OP(Burn)
LINE_OP(BurnOne)
LINE_OP(MemRead)
LINE_OP(MemWrite)
LINE_OP(ExtStorRead)
LINE_OP(ExtFlhErase)
LINE_OP(FlashErase)
LINE_OP(TurnSecDld)
LINE_OP(SysReset)
LINE_OP(SetTermMode)
LINE_OP(ExecRunTmCfg)
LINE_OP(FlashUUIDRd)
LINE_OP(EfuseRead)
LINE_OP(EfuseBurn)
LINE_OP(FetchChipID)
LINE_OP(FetchFbDevVer)
LINE_OP(WCLTryChkChocFlxChipId)
#undef LINE_OP

} // namespace BurnCore
