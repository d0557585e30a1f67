// Stand-ins for the AT-command reset and the assist-port command until their
// own files replace this one: neither applies.
#include "SharedDefs/ErrorCodes.h"
#include "line/FlashOperation.h"

namespace BurnCore {

int FlashOperation::BootDetATResetSel(SharedDefs::ParaArgs&) {
    SetATResetRspStr(std::nullopt);
    return 0;
}
int FlashOperation::BootATResetCfgBaudOpen(SharedDefs::ParaArgs&) { return SharedDefs::ComOpenFailErr; }
void FlashOperation::BootATResetResponseCheck(SharedDefs::ParaArgs&) {}
int FlashOperation::BootATResetCfgBaudClose(SharedDefs::ParaArgs&) { return 0; }

int FlashOperation::BootAssSndPortProc(SharedDefs::ParaArgs&) { return SharedDefs::AssSndComCmdFailErr; }
int FlashOperation::BootAssSndPortCfgOpen(SharedDefs::ParaArgs&) { return SharedDefs::AssSndComOpenFailErr; }
void FlashOperation::BootAssSndPortCmdRspCheck(SharedDefs::ParaArgs&) {}

} // namespace BurnCore
