#pragma once
// The program's folders: where the tool keeps its own files.
//
// Script folder: the folder of argument 0 of the command line (or argument 0
// itself when it names a folder); "logging.conf" and "logging_output.log" lie
// there and relative log file names are joined to it. Executable folder: the
// folder of the Journal library's own file (of the running executable when
// Journal is built into it); the configuration component takes its tool files
// ("config.ini", "cfg.digest", the product manager file...) from there.
//
// A tool folder set with SetToolDir stands for both: a host that keeps the
// tool's files in a folder of its own, or a test program that keeps them in a
// scratch folder, names it once and every tool file follows.
#include <optional>
#include <string>

namespace Journal {

// Names the tool folder for the whole process; nullopt puts both folder rules
// back in force. Safe against callers on other threads.
void SetToolDir(std::optional<std::string> dir);
// The folder given to SetToolDir, if any.
std::optional<std::string> GetToolDirOverride();

// Tells the facility the program's argument 0. Without it, argument 0 is read
// from /proc/self/cmdline; nullptr forgets a value set before.
void SetArgv0(const char* argv0);

// The tool folder when one is set (nothing printed). Otherwise argument 0
// made absolute and normalised; when that names an existing folder
// "fl dir:<path>" is printed on standard output and the path is the result,
// otherwise its folder part.
std::string GetScriptDir();
// An absolute name unchanged, the empty text unchanged, otherwise the script
// folder joined with fname (not normalised).
std::string GetAbsFile(const std::string& fname);
// The tool folder when one is set. Otherwise the folder of the Journal
// library's own file, also when a host program in another folder loaded it;
// argument 0 and the working folder play no part.
std::string GetPyExeScriptDir();
// GetAbsFile("logging.conf"); whether it exists is not tested.
std::string GetDefaultLogCfgFile();

} // namespace Journal
