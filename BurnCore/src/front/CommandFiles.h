#pragma once
// The files a command's call names for it to read and to write, one table
// for the command line and do_main alike. Both entries note them
// (SharedDefs/RunFiles.h) before the command's first line, so that no log
// output named after one writes there and the command writes its own file.
#include <string>
#include <vector>

#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// The files cmd reads that its call names (a configuration aside, which the
// load step notes).
std::vector<std::string> CommandInputs(const std::string& cmd, const SharedDefs::CmdArgs& cmdargs);

// The files cmd writes that its call names or that follow from the call
// alone (an eFuse read-back of the call's line). A read-back whose name the
// loaded configuration decides is noted by the read's own check.
std::vector<std::string> CommandOutputs(const std::string& cmd, const SharedDefs::CmdArgs& cmdargs);

} // namespace BurnCore
