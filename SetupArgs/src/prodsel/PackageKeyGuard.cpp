/*
 * Guards for items that come from package ini files. Host command keys are recognized so that
 * callers can skip them. Image path keys are resolved, confined to the tool folder or the
 * regeneration folder, and checked against the output door. Item updates are logged, with
 * [security] keys at warning level.
 */
#include "prodsel/PackageKeyGuard.h"

#include <filesystem>
#include <system_error>

#include "CfgLoadLog.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ErrorCodes.h"
#include "SetupArgs/RecordFiles.h"
#include "regen/RegenArgs.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

bool IsHostCmdKey(const std::string& section, const std::string& key) {
    return (section == "control" && key == "externreset") || (section == "test" && key == "test_protocol");
}

void LogHostCmdKeyKept(const char* op, const std::string& section, const std::string& key) {
    ParaLog().logWarn(StrFormat("%s %s[%s] of a package ini not taken, the configuration keeps its own", op,
                                section.c_str(), key.c_str()));
}

bool IsImagePathKey(const std::string& section, const std::string& key) {
    if (key == "blpath" || key == "syspath" || key == "cp_syspath" || key == "headpath") return true;
    // filepath counts only in sections whose names start with flexfile or pkgflx; rfind(prefix, 0)
    // == 0 is a prefix test.
    return key == "filepath" && (section.rfind("flexfile", 0) == 0 || section.rfind("pkgflx", 0) == 0);
}

namespace {

namespace fs = std::filesystem;

// Whether path, with its links and ".." resolved, lies below folder.
bool Inside(const fs::path& path, const std::string& folder) {
    // An empty folder, such as an unset regeneration folder, contains nothing.
    if (folder.empty()) return false;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    // path comes already canonical from the caller. lexically_relative starts with ".." for a path
    // outside, gives "." for the folder itself, and is empty when no relative path exists; none of
    // these counts as inside.
    const fs::path rel = path.lexically_relative(base);
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

} // namespace

int PackagePathRefused(const char* op, const SharedDefs::ParaArgs& args, const std::string& section,
                       const std::string& key, const std::string& value) {
    if (value.empty() || !IsImagePathKey(section, key)) return 0;
    std::error_code ec;
    // Resolved the way the load resolves it: the platform path translation first, then the
    // image-file base.
    const std::string resolved = GetImageAbsFile(TransPlatPath(value));
    const fs::path real = fs::weakly_canonical(resolved, ec);
    // A value that holds a NUL byte is refused whatever it resolves to.
    if (ec || value.find('\0') != std::string::npos ||
        !(Inside(real, GetPyExeScriptDir()) || Inside(real, AssoPara(args).GetSelRegenTgtDir()))) {
        ParaLog().logError(StrFormat("%s %s[%s]=%s of a package ini lies outside the tool folder and the "
                                     "regeneration folder (%s), refused",
                                     op, section.c_str(), key.c_str(), value.c_str(), resolved.c_str()));
        return SharedDefs::ParameterError;
    }
    // The image the package copy will put there passes the door as the copy will.
    if (const std::string clash =
            SharedDefs::OutputRefusal(LoadWrite(resolved, SharedDefs::OutputRole::PackageCopy, args, section));
        !clash.empty()) {
        ParaLog().logError(StrFormat("%s %s[%s]=%s of a package ini refused, %s", op, section.c_str(), key.c_str(),
                                     value.c_str(), clash.c_str()));
        return SharedDefs::ParameterError;
    }
    return 0;
}

void LogItemUpdate(const char* op, const std::string& section, const std::string& key, const std::string& value) {
    const std::string line = StrFormat("%s %s[%s]=%s update", op, section.c_str(), key.c_str(), value.c_str());
    if (section == "security") ParaLog().logWarn(line);
    else ParaLog().logDebug(line);
}

} // namespace SetupArgs
