#pragma once
// The status of whatever a path names, asked without throwing. A path that is
// empty or holds a NUL byte names nothing: the system would otherwise see
// only the part before the NUL.
#include <sys/stat.h>

#include <optional>
#include <string>

namespace SharedDefs {

// stat(2) of the path, links followed; no value when the path names nothing
// or cannot be examined, with errno telling why (ENOENT for a path that is
// empty or holds a NUL byte).
std::optional<struct stat> StatOf(const std::string& path);
// Whether anything (a file, a folder, ...) is there, links followed.
inline bool PathExists(const std::string& path) { return StatOf(path).has_value(); }

} // namespace SharedDefs
