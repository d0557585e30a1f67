#pragma once
// The open under the reader and the output door: only a regular file, learnt
// through an O_PATH descriptor before a real open, so that a terminal or
// other device in its place is never opened, and nothing blocks on a FIFO.
// The reader opens read-only; only the output door (OutputDoor.cpp) and the
// staged writes behind it open for writing.
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "SharedDefs/UniqueFd.h"

namespace SharedDefs::detail {

// open(2) of path with flags (O_TRUNC aside: the caller truncates once it has
// checked the file) plus O_NONBLOCK, O_NOCTTY and O_CLOEXEC, refused unless
// it is a regular file, then made blocking again; st gets the opened file's
// status. A path that does not exist is created only with O_CREAT, as a new
// file (through a dangling link, where it points). Throws InputFileError
// (Open or NotRegular). created, when given, tells whether this open made
// the file.
UniqueFd OpenRegular(const std::string& path, int flags, mode_t mode, struct stat& st, bool* created = nullptr);

} // namespace SharedDefs::detail
