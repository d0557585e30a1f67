#pragma once
// The tool's own files, which no output replaces, whoever names it (a command
// line, a configuration, a package): the configuration in use and the one in
// the tool folder, the product file, the logging configuration, the eFuse XML
// and schema in use and those in the tool folder, and the tool's programs and
// libraries. "The tool folder" is each of ToolFolders(): the libraries' own
// folder and a folder set with SetToolDir.
//
// The programs and libraries of the tool are known by what they are, never
// by their names' form: the programs of each tool folder (BurnCore,
// childreaper, romprobe_test, OtpKit/OtpBuilder), the program running, and
// every shared object this process has mapped. Each is compared, as every
// input is, by its identity.
#include <string>
#include <vector>

#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ParaArgs.h"

namespace SharedDefs {

// The tool's own files as args and the tool folders name them, with their
// roles (the programs and libraries aside: ToolPrograms).
std::vector<RunInput> ToolOwnInputs(const ParaArgs& args);

// The tool's programs and libraries as they are now, each with the role
// InputRole::ToolProgram.
std::vector<RunInput> ToolPrograms();

// "the configuration in use", "the product file", ...: what a file of role is
// when it is one of the tool's own, or nullptr.
const char* ToolOwnRoleText(InputRole role);

} // namespace SharedDefs
