#pragma once
// The write that goes into a file itself where its folder takes no new file
// (no temporary file to stage it in): a plain overwrite, not safe from a
// crash, but the only write there is. Shared by the staged writes and the
// output door, which checks the file the open reached before it writes.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/UniqueFd.h"

namespace SharedDefs::detail {

// Whether a staged write failed only because the folder takes no new file.
bool FolderRefusedNewFile(const FileWriteError& e);

// The file at path, opened for writing in place (a regular file that exists,
// links followed); st gets its status. Throws FileWriteError.
UniqueFd OpenInPlace(const std::string& path, struct stat& st);

// Writes data over the file fd has open (st: its status), with mode when
// given, and closes it. A file with other hard links is refused: its bytes
// would change under all its names. Throws FileWriteError.
void RewriteOpened(UniqueFd& fd, const struct stat& st, const std::string& path, std::span<const std::uint8_t> data,
                   std::optional<mode_t> mode);

} // namespace SharedDefs::detail
