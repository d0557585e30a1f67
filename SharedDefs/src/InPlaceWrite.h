#pragma once
// The write that goes into a file itself where its folder takes no new file
// (no temporary file to stage it in): a plain overwrite, not safe from a
// crash, but the only write there is. Shared by the staged writes and the
// output door, which checks the file the open reached before it writes.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "SharedDefs/AtomicFile.h"

namespace SharedDefs::detail {

// Whether a staged write failed only because the folder takes no new file.
bool FolderRefusedNewFile(const FileWriteError& e);

// Writes data, with mode when given, over the file at path (a regular file
// that exists, links followed), once check has seen the opened file's status
// (check throws to refuse it). A file with other hard links is refused: its
// bytes would change under all its names. Where the file cannot be opened
// or written either, first (the folder's refusal) is thrown: it tells more.
void WriteInPlace(const std::string& path, std::span<const std::uint8_t> data, std::optional<mode_t> mode,
                  const FileWriteError& first, const std::function<void(const struct stat&)>& check = {});

} // namespace SharedDefs::detail
