#include "prodsel/PackageKeyGuard.h"

#include "CfgLoadLog.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

bool IsHostCmdKey(const std::string& section, const std::string& key) {
    return (section == "control" && key == "externreset") || (section == "test" && key == "test_protocol");
}

void LogHostCmdKeyKept(const char* op, const std::string& section, const std::string& key) {
    ParaLog().logWarn(StrFormat("%s %s[%s] of a package ini not taken, the configuration keeps its own", op,
                                section.c_str(), key.c_str()));
}

void LogItemUpdate(const char* op, const std::string& section, const std::string& key, const std::string& value) {
    const std::string line = StrFormat("%s %s[%s]=%s update", op, section.c_str(), key.c_str(), value.c_str());
    if (section == "security") ParaLog().logWarn(line);
    else ParaLog().logDebug(line);
}

} // namespace SetupArgs
