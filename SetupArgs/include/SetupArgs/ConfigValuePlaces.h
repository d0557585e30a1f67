#pragma once
// Every place a configuration's values would name as a file, whether a file
// is there yet or not: for a program that writes beside the tool without
// loading its configuration (the standalone eFuse program), which must keep
// off a key the configuration names before it is made.
#include <string>
#include <vector>

#include "SharedDefs/OutputDoor.h"

namespace SetupArgs {

struct ValuePlaces {
    // Each value as a path, told by "[section] key" (RunInput::entry).
    std::vector<SharedDefs::RunInput> places;
    // Why the values could not all be read ("" when they were): the file is
    // there but not a regular file, cannot be read, is past the reader's cap,
    // or the reader refuses lines of it. Any file may then be one of them.
    std::string unlisted;
};

// The values of every key of cfgfile as the ini reader gives them, each taken
// as the load takes a configured path: an absolute one as it is, a relative
// one against the configuration's folder and against the tool folder, each
// with its "\" turned to "/" as well. A file that is not there names nothing.
ValuePlaces PlacesNamedInConfig(const std::string& cfgfile);

} // namespace SetupArgs
