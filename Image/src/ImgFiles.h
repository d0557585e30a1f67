#pragma once
// File helpers of image preparation: existence tests, whole-file reads, the
// atomic replacement of files this system rewrites.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Image::files {

using Bytes = std::vector<std::uint8_t>;

// Something exists at path (a file or a folder).
bool Exists(const std::string& path);
// path names an existing folder.
bool IsDir(const std::string& path);
// path names an existing file that is not a folder.
bool IsFile(const std::string& path);
// Size in bytes as the file system reports it; nullopt when it cannot be taken.
std::optional<std::uint64_t> Size(const std::string& path);

// The whole content of a file, read to its end; nullopt when it cannot be
// opened for reading (missing, a folder, no permission). A read error after
// the open throws.
std::optional<Bytes> ReadAll(const std::string& path);

// The file can be opened for reading (it is not read).
bool CanRead(const std::string& path);

// Replaces path with bytes: written to a temporary file in the same folder,
// flushed, then renamed over the target, so that a crash never leaves a half
// written file. false when the temporary file cannot be created; a write
// error after that throws (and removes the temporary file).
bool WriteAtomic(const std::string& path, const Bytes& bytes);

} // namespace Image::files
