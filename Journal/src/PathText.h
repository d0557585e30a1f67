#pragma once
// Lexical path helpers with the usual POSIX rules: nothing here touches the
// file system.
#include <string>
#include <utility>

namespace Journal::PathText {

// Drops empty and "." steps, resolves ".." against the steps before it;
// the empty path becomes ".".
std::string Norm(const std::string& path);
// Folder part and last component; the folder keeps no trailing separator
// unless it is the root.
std::pair<std::string, std::string> Split(const std::string& path);
// a and b with one separator between them; b alone when it is absolute.
std::string Join(const std::string& a, const std::string& b);

} // namespace Journal::PathText
