#pragma once
// File helpers of image preparation: existence tests, whole-file reads, the
// atomic replacement of files this system rewrites.
#include <cstdint>
#include <optional>
#include <string>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/OutputDoor.h"

namespace Image::files {

using SharedDefs::Bytes;

// path names an existing folder.
bool IsDir(const std::string& path);
// path names an existing file that is not a folder.
bool IsFile(const std::string& path);
// Size in bytes as the file system reports it; nullopt when it cannot be taken.
std::optional<std::uint64_t> Size(const std::string& path);

// The whole content of a file, read to its end; nullopt, with a logged line
// naming the path, when it cannot be opened for reading or is not a regular
// file (missing, a folder, a FIFO or device, no permission), or a log
// output wrote into it before the read ended. A read error after the open
// throws.
std::optional<Bytes> ReadAll(const std::string& path);
// The same, appended to out in place, so that bytes put in front of a large
// body are not copied again; false where ReadAll has no value (out is then
// unchanged).
bool AppendAll(const std::string& path, Bytes& out);

// The file can be opened for reading as above (it is not read).
bool CanRead(const std::string& path);
// The same; when it cannot, logs "<lead> <path> <why>" with why the file
// cannot be used ("does not exist", "is a FIFO", "cannot be read (...)").
bool UsableOrLogged(const char* lead, const std::string& path);

// Replaces out's file with bytes through a temporary file in the same
// folder, once the output door let it through (SharedDefs/OutputDoor.h).
// "" on success, else the cause of the failure (the door's refusal, with
// refused set; a folder in the way, a missing folder, no permission, a full
// disk); the target is then as it was.
std::string WriteAtomic(const SharedDefs::OutputClaim& out, const Bytes& bytes, bool& refused);

} // namespace Image::files
