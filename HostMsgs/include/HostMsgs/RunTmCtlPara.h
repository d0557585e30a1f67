#pragma once
// Fills a run-time configuration record from the run parameters that the
// configuration load hung on args (section [control] and the storage
// layout's flash sizes, given in bytes and sent in whole MB).
#include "HostMsgs/RunTmCtl.h"
#include "SharedDefs/ParaArgs.h"

namespace HostMsgs {

// 0, or ParameterError when args has no run-parameter tree or a flash size
// does not fit its field (AP 256 MB or more, CP 128 MB or more); a refused
// record is left as it was.
int GetPrRunTmCtlPara(const SharedDefs::ParaArgs& args, PrRunTmCtlParaCls& tPrRunTmCtlPara);

} // namespace HostMsgs
