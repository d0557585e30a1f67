// The parse of a top configuration file, shared by the load and the pre-load.
#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "SharedDefs/ErrorCodes.h"

namespace SetupArgs::detail {

int ReadCfgFile(const std::string& path, IniFile& conf) {
    try {
        conf.ReadFile(path);
        return 0;
    } catch (const IniError& e) {
        // The cause names the line that broke the parse, so the operator can
        // mend the file; a file that exists but cannot be opened is not
        // reported as a faulty one.
        ParaLog().logError(SharedDefs::StrFormat("IniParser read error from cfgfile(%s), please check it: %s",
                                                 path.c_str(), e.what()));
        return e.kind() == IniErrorKind::OpenFailed ? SharedDefs::FileNotExistErr : SharedDefs::FileCheckErr;
    }
}

} // namespace SetupArgs::detail
