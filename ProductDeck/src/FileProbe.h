#pragma once
// File-system questions answered without throwing. A path with an embedded
// NUL names nothing: the system would otherwise see only its first part.
#include <cstdint>
#include <optional>
#include <string>

#include "SharedDefs/FileStat.h"

namespace ProductDeck {

// Size of whatever exists at the path (file, folder, ...), or no value.
std::optional<std::int64_t> PathSize(const std::string& path);
using SharedDefs::PathExists;
bool IsRegularFile(const std::string& path);

// Lexical normalisation: "." and ".." segments and doubled separators are
// resolved and a trailing separator dropped; the empty path becomes ".".
std::string NormPath(const std::string& path);
// The path taken against the working folder, normalised; "" gives the folder.
std::string AbsNormPath(const std::string& path);

} // namespace ProductDeck
