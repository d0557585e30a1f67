#pragma once
// What RunFiles.cpp has noted, as the output door reads it.
#include <string>
#include <vector>

#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ParaArgs.h"

namespace SharedDefs::detail {

struct NotedRunFiles {
    ParaArgs own; // only the tool's own files of the configuration in use
    std::vector<RunInput> configInputs;
    std::vector<std::string> commandInputs;
    std::vector<std::string> commandOutputs;
    bool full = false;    // a name was past the bound: nothing can be told clear of the list
    std::string unlisted; // why the configuration's names are not all listed
};

NotedRunFiles NotedSnapshot();

} // namespace SharedDefs::detail
