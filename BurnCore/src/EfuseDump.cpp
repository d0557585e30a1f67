// The eFuse dump. Seam: once the eFuse image decoder (OtpAccess) is built,
// read the file here, decode it, log its fields and "LPCEFuseBurnDumpFile
// success"; a file that cannot be read or decoded answers FileCheckErr.
#include "EfuseDump.h"

#include <filesystem>

#include "Utilities.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

int EfuseDumpFile(const SharedDefs::ParaArgs& args) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(args.efusebin, ec)) {
        Log().logError(SharedDefs::StrFormat("LPCEFuseBurnDumpFile efusebin(%s) does not exist, dump fail. ",
                                             args.efusebin.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    Log().logError(SharedDefs::StrFormat("LPCEFuseBurnDumpFile efusebin(%s): the eFuse image decoder is not part "
                                         "of this build",
                                         args.efusebin.c_str()));
    return SharedDefs::UnknownExceptError;
}

} // namespace BurnCore
