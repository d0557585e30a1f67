// The eFuse dump: the file's bytes through the eFuse image record.
#include "front/EfuseDump.h"

#include <stdexcept>
#include <string>

#include "Journal/LogMgr.h"
#include "OtpAccess/EFuseImageFile.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

int EfuseDumpFile(const SharedDefs::ParaArgs& args) {
    // The dump belongs to the line's loader: it logs under the line's name.
    const std::string lineName = "Thread" + std::to_string(args.LineId);
    auto& tLogMgr = Journal::LogMgr::Instance();
    tLogMgr.AddMod(lineName);
    auto& log = tLogMgr.ModLog(lineName);
    const char* path = args.efusebin.c_str();

    const OtpAccess::EFuseImageFile file = OtpAccess::ReadEFuseImageFile(args.efusebin);
    if (!file.bytes) {
        log.logError(SharedDefs::StrFormat("LPCEFuseBurnDumpFile efusebin(%s) %s, dump fail. ", path,
                                           file.problem.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    const SharedDefs::Bytes& data = *file.bytes;

    OtpAccess::LPCEFuseRWCell image(lineName);
    try {
        image.from_bytes(data);
    } catch (const std::out_of_range&) {
        log.logError(SharedDefs::StrFormat("LPCEFuseBurnDumpFile efusebin(%s) except. ", path));
        return SharedDefs::FileCheckErr;
    }
    image.DumpValue();
    log.log("LPCEFuseBurnDumpFile  success");
    return 0;
}

} // namespace BurnCore
