#pragma once
// The tool folder: where the tool keeps its own files. It is the folder of
// the tool's libraries' real files (SharedDefs::ToolFolder, symbolic links and
// relative loader names resolved), found from the program itself: started through PATH, by a
// relative path or through a symlink, from any current folder, or loaded by a
// host program elsewhere, the tool reads its "logging.conf" and
// "config.ini" and writes its logs there. Argument 0 and the current folder
// play no part.
//
// A tool folder set with SetToolDir stands in for it: a host that keeps the
// tool's files in a folder of its own, or a test program that keeps them in a
// scratch folder, names it once and every tool file follows.
#include <optional>
#include <string>

namespace Journal {

// Names the tool folder for the whole process; nullopt puts the rule above
// back in force. Safe against callers on other threads.
void SetToolDir(std::optional<std::string> dir);
// The folder given to SetToolDir, if any.
std::optional<std::string> GetToolDirOverride();

// The folder of the logging files: the tool folder.
std::string GetScriptDir();
// An absolute name unchanged, the empty text unchanged, otherwise the tool
// folder joined with fname (not normalised).
std::string GetAbsFile(const std::string& fname);
// The tool folder: the folder set with SetToolDir, otherwise the folder of
// the tool's libraries' real files.
std::string GetPyExeScriptDir();
// GetAbsFile("logging.conf"); whether it exists is not tested.
std::string GetDefaultLogCfgFile();

} // namespace Journal
