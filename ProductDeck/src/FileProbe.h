#pragma once
// File-system questions answered without throwing. A path with an embedded
// NUL names nothing: the system would otherwise see only its first part.
#include <cstdint>
#include <optional>
#include <string>

namespace ProductDeck {

// Size of whatever exists at the path (file, folder, ...), or no value.
std::optional<std::int64_t> PathSize(const std::string& path);
inline bool PathExists(const std::string& path) { return PathSize(path).has_value(); }
bool IsRegularFile(const std::string& path);

// Lexical normalisation: "." and ".." segments and doubled separators are
// resolved and a trailing separator dropped; the empty path becomes ".".
std::string NormPath(const std::string& path);
// The path taken against the working folder, normalised; "" gives the folder.
std::string AbsNormPath(const std::string& path);

} // namespace ProductDeck
