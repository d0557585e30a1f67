/*
 * Resolves the relative paths of product manager files. Empty and absolute names are left
 * unchanged; any other is joined to the tool folder or to the defining file's folder, then
 * normalised.
 */
#include "PathRules.h"

#include <filesystem>

#include "FileProbe.h"
#include "Journal/Paths.h"

namespace fs = std::filesystem;

namespace ProductDeck {

namespace {

std::string JoinNorm(const std::string& dir, const std::string& fname) {
    if (fname.empty() || fs::path(fname).is_absolute()) return fname;
    return NormPath((fs::path(dir) / fname).string());
}

} // namespace

std::string GetDefaultAbsFile(const std::string& fname) {
    if (fname.empty() || fs::path(fname).is_absolute()) return fname;
    return JoinNorm(Journal::GetPyExeScriptDir(), fname);
}

std::string GetPrMgrBsAbsFile(const std::string& prmgrcfg_file, const std::string& fname) {
    // For example, "/p/cfg.json" with "a/../b.ini" gives "/p/b.ini".
    return JoinNorm(fs::path(prmgrcfg_file).parent_path().string(), fname);
}

} // namespace ProductDeck
