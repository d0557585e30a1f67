#pragma once
// Path rules of product manager files: relative paths are taken against the
// tool folder (Journal::GetPyExeScriptDir), or against the file's own folder
// for the keys it names.
#include <string>

namespace ProductDeck {

// Absolute and empty paths come back unchanged; any other path is joined to
// the tool folder and normalised.
std::string GetDefaultAbsFile(const std::string& fname);
// The same, joined to the folder of prmgrcfg_file instead.
std::string GetPrMgrBsAbsFile(const std::string& prmgrcfg_file, const std::string& fname);

} // namespace ProductDeck
