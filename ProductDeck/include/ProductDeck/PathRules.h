#pragma once
// Path rules of product manager files: relative paths are taken against the
// tool folder, or against the file's own folder for the keys it names.
#include <string>

namespace ProductDeck {

// The tool folder: by default the folder of the running program. Tests and
// callers that know better point it elsewhere.
std::string GetToolDir();
void SetToolDir(const std::string& dir);

// Absolute and empty paths come back unchanged; any other path is joined to
// the tool folder and normalised.
std::string GetDefaultAbsFile(const std::string& fname);
// The same, joined to the folder of prmgrcfg_file instead.
std::string GetPrMgrBsAbsFile(const std::string& prmgrcfg_file, const std::string& fname);

} // namespace ProductDeck
