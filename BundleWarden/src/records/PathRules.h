#pragma once
// Lexical path rules for image file names of a package; the file system is
// not consulted.
#include <string>

namespace BundleWarden {

// name joined to folder (an absolute name replaces it) and normalised:
// doubled separators folded, "." dropped, ".." removing the segment before
// it; "." for an empty result.
std::string NormJoin(const std::string& folder, const std::string& name);

// Whether name, joined to any folder, names something inside that folder:
// not empty, relative, no NUL byte, and its normalised form neither leaves
// the folder nor is the folder itself.
bool StaysInsideFolder(const std::string& name);

} // namespace BundleWarden
