#pragma once
// The tool folder (SharedDefs/ToolFolder.h) as the logging sees it: the tool
// reads its "logging.conf" and "config.ini" and writes its logs there.
#include <optional>
#include <string>

namespace Journal {

// SharedDefs::SetToolDir and SharedDefs::GetToolDirOverride.
void SetToolDir(std::optional<std::string> dir);
std::optional<std::string> GetToolDirOverride();

// The folder of the logging files: the tool folder.
std::string GetScriptDir();
// An absolute name unchanged, the empty text unchanged, otherwise the tool
// folder joined with fname (not normalised).
std::string GetAbsFile(const std::string& fname);
// The tool folder: the folder set with SetToolDir, otherwise the folder of
// the component libraries.
std::string GetPyExeScriptDir();
// GetAbsFile("logging.conf"); whether it exists is not tested.
std::string GetDefaultLogCfgFile();

} // namespace Journal
