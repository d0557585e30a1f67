#include "Journal/Paths.h"

#include "PathText.h"

#include <optional>

#include "SharedDefs/ToolFolder.h"

namespace Journal {

void SetToolDir(std::optional<std::string> dir) { SharedDefs::SetToolDir(std::move(dir)); }

std::optional<std::string> GetToolDirOverride() { return SharedDefs::GetToolDirOverride(); }

// Not the folder of argument 0: for a program started through PATH that is
// the current folder, and the logs would land wherever the user stands.
std::string GetScriptDir() { return GetPyExeScriptDir(); }

std::string GetAbsFile(const std::string& fname) {
    if (fname.empty() || fname.front() == '/') return fname;
    return PathText::Join(GetScriptDir(), fname);
}

std::string GetPyExeScriptDir() { return SharedDefs::ToolFolder(); }

std::string GetDefaultLogCfgFile() { return GetAbsFile("logging.conf"); }

} // namespace Journal
