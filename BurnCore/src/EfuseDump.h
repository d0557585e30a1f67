#pragma once
// The eFuse dump: decodes an eFuse image file and logs its fields. It works
// on the file alone: no line, no serial port, no loader state.
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// Dumps args.efusebin. 0 when dumped; FileNotExistErr for a missing file
// (logged "LPCEFuseBurnDumpFile efusebin(<path>) does not exist, dump fail. ").
// Until the eFuse image decoder is part of the build, a file that exists is
// answered with UnknownExceptError and an error line saying so.
int EfuseDumpFile(const SharedDefs::ParaArgs& args);

} // namespace BurnCore
