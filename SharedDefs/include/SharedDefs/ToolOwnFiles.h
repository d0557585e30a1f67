#pragma once
// The tool's own files, which no output replaces, whoever names it (a command
// line, a configuration, a package): the configuration in use and the one in
// the tool folder, the product file, the logging configuration, the eFuse XML
// and schema in use and those in the tool folder, and the tool's programs and
// libraries. "The tool folder" is each of ToolFolders(): the libraries' own
// folder and a folder set with SetToolDir.
//
// The programs and libraries of the tool: the programs of each tool folder
// (BurnCore, childreaper, romprobe_test, OtpKit/OtpBuilder) and every library
// it holds (lib*.so, lib*.so.N), loaded by this process or not, the program
// running, and every shared object this process has loaded, as the kernel
// maps them and as the dynamic loader lists them (so that they stay known
// where /proc cannot be read). Each is compared, as every input is, by its
// identity.
#include <string>
#include <vector>

#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ParaArgs.h"

namespace SharedDefs {

// The tool's own files as args and the tool folders name them, with their
// roles (the programs and libraries aside: ToolPrograms).
std::vector<RunInput> ToolOwnInputs(const ParaArgs& args);

// The tool's programs and libraries as they are now, each with the role
// InputRole::ToolProgram. The names are listed again whenever a tool folder
// or the set of loaded objects changes; the files behind them are looked at
// by each check.
std::vector<RunInput> ToolPrograms();

// "the configuration in use", "the product file", ...: what a file of role is
// when it is one of the tool's own, or nullptr.
const char* ToolOwnRoleText(InputRole role);

} // namespace SharedDefs
