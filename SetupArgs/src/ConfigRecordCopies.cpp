/*
 * Calls SharedDefs::Deepen on the line configuration, both flex lists and the
 * configuration-difference record of args, in that order.
 */
#include "SetupArgs/ConfChange.h"
#include "SetupArgs/FlexRecords.h"
#include "SetupArgs/LineConfig.h"
#include "SetupArgs/LoadPara.h"
#include "SharedDefs/DeepPtr.h"

namespace SetupArgs {

void CopyConfigRecords(SharedDefs::ParaArgs& args) {
    SharedDefs::Deepen(args.lineconfig);
    SharedDefs::Deepen(args.flexlist);
    SharedDefs::Deepen(args.pkgflx_list);
    SharedDefs::Deepen(args.t_conf_diff);
}

} // namespace SetupArgs
