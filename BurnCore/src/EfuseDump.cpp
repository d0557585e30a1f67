// The eFuse dump: the file's bytes through the eFuse image record.
#include "EfuseDump.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "Journal/LogMgr.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

// The log module is named after the line id, so LineId 3 logs under "Thread3". AddMod runs before
// ModLog fetches that module.
int EfuseDumpFile(const SharedDefs::ParaArgs& args) {
    // The dump belongs to the line's loader: it logs under the line's name.
    const std::string lineName = "Thread" + std::to_string(args.LineId);
    auto& tLogMgr = Journal::LogMgr::Instance();
    tLogMgr.AddMod(lineName);
    auto& log = tLogMgr.ModLog(lineName);
    const char* path = args.efusebin.c_str();

    // The error_code overload keeps the check from throwing, so a filesystem error counts as a
    // missing file; a directory is refused too.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(args.efusebin, ec)) {
        log.logError(SharedDefs::StrFormat("LPCEFuseBurnDumpFile efusebin(%s) does not exist, dump fail. ", path));
        return SharedDefs::FileNotExistErr;
    }
    // Reads the whole file into memory. An open that fails after the check also answers
    // FileNotExistErr, but writes no log line.
    std::ifstream in(args.efusebin, std::ios::binary);
    if (!in.is_open()) return SharedDefs::FileNotExistErr;
    const SharedDefs::Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    OtpAccess::LPCEFuseRWCell image(lineName);
    // Only std::out_of_range from decoding is turned into FileCheckErr; any other exception leaves
    // the function.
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
