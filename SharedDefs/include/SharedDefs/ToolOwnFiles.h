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
#include <vector>

#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ParaArgs.h"

namespace SharedDefs {

// The tool's own files as args and the tool folders name them, with their
// roles (the programs and libraries aside: IsToolProgram).
std::vector<RunInput> ToolOwnInputs(const ParaArgs& args);

// "the configuration in use", "the product file", ...: what a file of role is
// when it is one of the tool's own, or nullptr.
const char* ToolOwnRoleText(InputRole role);

// Whether output is, once its links are followed, a program or library of
// the tool.
bool IsToolProgram(const std::string& output);

} // namespace SharedDefs
