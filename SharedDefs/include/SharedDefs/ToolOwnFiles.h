#pragma once
// The tool's own files, which no output replaces, whoever names it (a command
// line, a configuration, a package): the configuration in use and the one in
// the tool folder, the product file, the logging configuration, the eFuse XML
// and schema in use and those in the tool folder, and the tool's programs and
// libraries. "The tool folder" is each of ToolFolders(): the libraries' own
// folder and a folder set with SetToolDir.
//
// A program or library of the tool is a regular file right in the tool
// folder or in its OtpKit folder that anyone may execute, or whose name is
// that of a shared object ("*.so" or "*.so.<version>").
#include <string>

#include "SharedDefs/ParaArgs.h"

namespace SharedDefs {

// "<output> is <which file> <path>" for the tool's own file that writing
// output would replace (through links, other spellings or hard links), or
// "" when it replaces none: the refusal a command logs before it writes.
std::string OutputOverToolFile(const std::string& output, const ParaArgs& args);

} // namespace SharedDefs
