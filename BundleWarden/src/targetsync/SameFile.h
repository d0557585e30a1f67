#pragma once
// File identity as the file system reports it (device and file number), so
// two spellings of one file, or a link to it, count as the same.
#include <string>

namespace BundleWarden {

// 1 when both paths name one existing file, 0 when both exist and differ,
// -1 when either cannot be examined.
int SameExistingFile(const std::string& a, const std::string& b);

// The same, but a path that cannot be examined throws std::runtime_error.
bool SameFileOrThrow(const std::string& a, const std::string& b);

// Whether a and b are one place for a file that may not be there yet: one
// existing file, or, when neither exists, the same name in the same folder
// (compared as text when a folder is missing too). Throws like the above.
bool SamePlaceOrThrow(const std::string& a, const std::string& b);

} // namespace BundleWarden
