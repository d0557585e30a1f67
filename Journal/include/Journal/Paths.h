#pragma once
// The program's folders as the logging set-up sees them.
//
// Script folder: the folder of argument 0 of the command line (or argument 0
// itself when it names a folder); "logging.conf" and "logging_output.log" lie
// there and relative log file names are joined to it. Executable folder: the
// folder of the Journal library's own file (of the running executable when
// Journal is built into it).
#include <string>

namespace Journal {

// Tells the facility the program's argument 0. Without it, argument 0 is read
// from /proc/self/cmdline. Tests point the script folder at a temporary folder
// with it; nullptr forgets a value set before.
void SetArgv0(const char* argv0);

// Argument 0 made absolute and normalised; when that names an existing folder
// "fl dir:<path>" is printed on standard output and the path is the result,
// otherwise its folder part.
std::string GetScriptDir();
// An absolute name unchanged, the empty text unchanged, otherwise the script
// folder joined with fname (not normalised).
std::string GetAbsFile(const std::string& fname);
// The folder of the Journal library's own file, also when a host program in
// another folder loaded it; argument 0 and the working folder play no part.
std::string GetPyExeScriptDir();
// GetAbsFile("logging.conf"); whether it exists is not tested.
std::string GetDefaultLogCfgFile();

} // namespace Journal
