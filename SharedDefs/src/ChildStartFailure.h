#pragma once
// What a failed start means and whose it is: the system's (out of room, or
// refusing to start programs), the tool's (its reaper missing or unusable)
// or the program's (its own start failed). Every failed start of the child
// runner is told through here, so that each cause is worded in one place.
#include <string>

#include "SharedDefs/ChildProcess.h"

namespace SharedDefs::detail {

// Where the start failed: the reaper's start (or what the runner needs for
// it), or the program's start inside the reaper.
enum class StartStage { Reaper, Program };

// The reaper at path is the tool's fault: `what` says how, and the advice
// names its folder.
ChildEnd ReaperFault(const std::string& reaper, int err, const std::string& what);

// The end a start that failed with err at stage comes to; program is the
// program's path (argv[0]).
ChildEnd StartFailure(int err, StartStage stage, const std::string& reaper, const std::string& program);

} // namespace SharedDefs::detail
