/*
 * Helpers shared by the generators of the top configuration file. FindTopCfgFile locates the
 * loaded file, and SiblingWithSuffix derives a name beside it. ParaLogOn unmutes the Para logger
 * for a scope. SafeRewrite hands the new content to the output door with the file in use recorded
 * as an input.
 */
#include "prodsel/CfgRewrite.h"

#include "SetupArgs/RecordFiles.h"

#include <stdexcept>

#include "CfgLoadLog.h"
#include "LoaderUtil.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/OutputDoor.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

std::optional<GenTarget> FindTopCfgFile(const char* op) {
    const std::optional<std::string> cfgfile = GetTopCfgFile();
    // A missing loaded path is a calling-order error, so it throws; a loaded path that no longer
    // exists on disk is logged and returned as no value.
    if (!cfgfile) throw std::logic_error(std::string(op) + ": no top configuration file has been loaded");
    if (!loaders::PathExists(*cfgfile)) {
        ParaLog().logError(StrFormat("%s failed, cfgfile(%s) not exist", op, cfgfile->c_str()));
        return std::nullopt;
    }
    return GenTarget{*cfgfile};
}

std::string SiblingWithSuffix(const std::string& path, const std::string& suffix) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::size_t firstNonDot = nameAt;
    while (firstNonDot < path.size() && path[firstNonDot] == '.') ++firstNonDot;
    const std::size_t dot = path.rfind('.');
    // Requiring firstNonDot < path.size() means a name made only of dots has no extension; e.g.
    // "a/.ini" gives nameAt 2, firstNonDot 3 and dot 2 < 3, so there is no extension.
    const bool hasExt = dot != std::string::npos && dot >= firstNonDot && firstNonDot < path.size();
    return (hasExt ? path.substr(0, dot) : path) + suffix;
}

ParaLogOn::ParaLogOn() : logoff(ParaLog().getOff()) {
    // logoff records whether the logger was muted on entry, so the destructor mutes it again only
    // when this object unmuted it.
    if (logoff) ParaLog().setOn();
}

ParaLogOn::~ParaLogOn() {
    if (logoff) ParaLog().setOff();
}

void SafeRewrite(const IniFile& cf, const GenTarget& target, const SharedDefs::ParaArgs& record,
                 const std::function<void()>& report) {
    SharedDefs::OutputClaim claim = LoadWrite(target.cfgfile, SharedDefs::OutputRole::ConfigRewrite, record);
    // The last loaded top configuration file is the configuration in use.
    claim.inputs.push_back({target.cfgfile, SharedDefs::InputRole::ConfigurationInUse});
    SharedDefs::WriteOutput(claim, cf.WriteString());
    // report runs only after WriteOutput returns, so a throw from the write skips it.
    report();
}

} // namespace SetupArgs
