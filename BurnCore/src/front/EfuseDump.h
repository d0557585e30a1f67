#pragma once
// The eFuse dump: decodes an eFuse image file and logs its fields. It works
// on the file alone: no line, no serial port, no loader state.
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// Dumps args.efusebin under the logger of line args.LineId ("Thread<id>"):
// 0 after the record's dump and "LPCEFuseBurnDumpFile  success";
// FileNotExistErr for a missing file ("LPCEFuseBurnDumpFile efusebin(<path>)
// does not exist, dump fail. ") or one that cannot be read (no line);
// FileCheckErr for a file too short to decode ("LPCEFuseBurnDumpFile
// efusebin(<path>) except. ").
int EfuseDumpFile(const SharedDefs::ParaArgs& args);

} // namespace BurnCore
