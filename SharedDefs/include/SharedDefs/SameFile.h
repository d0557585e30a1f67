#pragma once
// Whether two path texts name one file, so that a command can refuse an
// output that would overwrite one of its own inputs before it writes.
#include <string>

namespace SharedDefs {

// True when both name the same existing file (through links, "..", other
// spellings or hard links), or, when one does not exist yet, the same
// absolute path once "." and ".." and links of its folders are resolved.
// False when either text is empty.
bool SameFile(const std::string& a, const std::string& b);

} // namespace SharedDefs
