#pragma once
// What the package records ask of the file system and the local time,
// answered without throwing.
#include <cstdint>
#include <optional>
#include <string>

#include "SharedDefs/FileStat.h"
#include "SharedDefs/LocalTime.h"

namespace BundleWarden {

struct FileFacts {
    bool regular = false;
    int64_t size = 0;
    int64_t mtime = 0; // whole seconds since the epoch, truncated toward zero
};

// What exists at the path, or no value (SharedDefs::StatOf: an empty path,
// or one holding a NUL byte, names nothing).
std::optional<FileFacts> StatPath(const std::string& path);
using SharedDefs::PathExists;
inline bool IsRegularFile(const std::string& path) {
    const auto facts = StatPath(path);
    return facts && facts->regular;
}
// Whether a regular file is there and can be opened for reading.
bool CanOpenForRead(const std::string& path);
// Why path cannot be read as an input, or "" when it can: "not exist" when
// nothing is there, else what is (SharedDefs::InputProblem: "is a folder",
// "is a FIFO", "cannot be read (...)").
std::string UnusableInput(const std::string& path);

using SharedDefs::LocalTimeText;

} // namespace BundleWarden
