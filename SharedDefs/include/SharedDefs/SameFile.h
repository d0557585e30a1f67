#pragma once
// Whether two path texts name one file, by identity where both are there
// and by the place a create would reach where one is not.
#include <string>

namespace SharedDefs {

// True when both name the same existing file (through links, "..", other
// spellings or hard links), or, when one does not exist yet, the same
// WillBePath: a link not yet reaching a file is the file it will make.
// False when either text is empty.
bool SameFile(const std::string& a, const std::string& b);

// The absolute path of the file that an open or a create at path reaches:
// "." and ".." and links of its folders resolved, and a link in its last
// place followed to where it points, whether that exists yet or not (an open
// with O_CREAT makes the file there). "" when its links loop or cannot be
// read: nothing is ever made through it.
std::string WillBePath(const std::string& path);

} // namespace SharedDefs
