#pragma once
// The path rules of the package commands, worked on text alone (the file
// system is not consulted): the folder part of a path, joining, normalising,
// absolute or not, base names, and whether an image file name stays inside
// its folder. Both platform forms are here so that each can be tested
// anywhere; the package commands use the host's.
#include <string>

namespace BundleWarden {

enum class PathStyle { Posix, Windows };
#ifdef _WIN32
inline constexpr PathStyle kHostPathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::Posix;
#endif

// The drive plus everything up to the last separator, trailing separators
// dropped unless only separators would remain.
std::string PathDirPart(const std::string& path, PathStyle style = kHostPathStyle);
// name appended to folder; a rooted name or (Windows) one on another drive
// stands alone.
std::string PathJoin(const std::string& folder, const std::string& name, PathStyle style = kHostPathStyle);
// Separators folded, "." dropped, ".." resolved lexically; "." for nothing.
std::string PathNorm(const std::string& path, PathStyle style = kHostPathStyle);
bool PathIsAbs(const std::string& path, PathStyle style = kHostPathStyle);
// The last component.
std::string PathBaseName(const std::string& path, PathStyle style = kHostPathStyle);
// A base name without its last extension; leading dots begin none.
std::string StemOf(const std::string& base_name);
// Whether name, joined to any folder, names something inside that folder:
// not empty, relative, no NUL byte, and its normalised form neither leaves
// the folder nor is the folder itself.
bool StaysInsideFolder(const std::string& name, PathStyle style = kHostPathStyle);

} // namespace BundleWarden
