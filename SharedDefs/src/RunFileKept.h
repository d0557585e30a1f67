#pragma once
// Whether a file is one of the run's, as the clean-up of a write's leftovers
// asks before it removes one (TempBeside.h): the door's list, by identity.
#include <sys/stat.h>

#include "SharedDefs/OutputDoor.h"

namespace SharedDefs::detail {

// Whether the file of status st is a file of the run (the tool's own files
// and programs, every input noted or named by claim and its record, the
// files read and written), or may be one: while the list is not whole,
// every file is kept.
bool KeptByTheRun(const struct stat& st, const OutputClaim* claim);

} // namespace SharedDefs::detail
