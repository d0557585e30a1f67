#pragma once
// The tool folder: where the tool keeps its own files. It is the folder of
// the SharedDefs library's real file (of the running executable when the
// library is built into it), as the kernel maps it, found once when the
// library loads: started through PATH, by a relative path or through a
// symlink, from any current folder, or loaded by a host program elsewhere
// through a link to the library, a linked folder or a relative
// LD_LIBRARY_PATH. Argument 0 and the current folder play no part. The
// tool's reaper program (ChildProcess.h) lies in that same folder.
//
// A tool folder set with SetToolDir stands in for it: a host that keeps the
// tool's files in a folder of its own, or a test program that keeps them in a
// scratch folder, names it once and every tool file follows. The reaper does
// not: it is a program that comes with the libraries, not a file a host keeps.
#include <optional>
#include <string>
#include <vector>

namespace SharedDefs {

// Names the tool folder for the whole process; nullopt puts the rule above
// back in force. Safe against callers on other threads.
void SetToolDir(std::optional<std::string> dir);
// The folder given to SetToolDir, if any.
std::optional<std::string> GetToolDirOverride();
// The folder given to SetToolDir, otherwise the folder of this library's file.
std::string ToolFolder();
// The folders whose files are the tool's own, for every guard that keeps an
// output off them: the folder of this library's file, where the programs,
// the reaper and the logging configuration read at load lie, and the folder
// given to SetToolDir when one is.
std::vector<std::string> ToolFolders();

} // namespace SharedDefs
