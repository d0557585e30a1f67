#pragma once
// Whether two path texts name one file, so that a command can refuse an
// output that would overwrite one of its own inputs before it writes.
#include <initializer_list>
#include <string>

namespace SharedDefs {

// True when both name the same existing file (through links, "..", other
// spellings or hard links), or, when one does not exist yet, the same
// absolute path once "." and ".." and links of its folders are resolved.
// False when either text is empty.
bool SameFile(const std::string& a, const std::string& b);

// "<output> is the input <input>" for the first of inputs that writing
// output would replace, or "" when it replaces none: the refusal a command
// logs before it writes anything. Empty inputs are skipped.
std::string OutputOverInput(const std::string& output, std::initializer_list<std::string> inputs);

} // namespace SharedDefs
