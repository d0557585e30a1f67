#include <cerrno>
#include <optional>
#include <stdexcept>

#include "Exchange.h"
#include "LoaderCalls/LpcConsts.h"
#include "OtpAccess/EFuseReadCell.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "ReadBackFile.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"

namespace LoaderCalls {

using SharedDefs::Bytes;

namespace {

// The image, or nothing when there is no regular file (missing) or it cannot
// be read (unreadable).
struct FileRead {
    bool missing = false;
    std::optional<Bytes> bytes;
};

// An image has a fixed size: the byte past it is enough to tell a longer file.
FileRead ReadImageFile(const std::string& path) {
    try {
        return {false, SharedDefs::ReadInputHead(path, OtpAccess::EFuseReadRspCellLen + 1)};
    } catch (const SharedDefs::InputFileError& e) {
        const bool missing = e.fault() == SharedDefs::InputFault::NotRegular ||
                             (e.fault() == SharedDefs::InputFault::Open && e.err() == ENOENT);
        return {missing, std::nullopt};
    }
}

bool ParseImage(OtpAccess::LPCEFuseRWCell& cell, const Bytes& data) {
    try {
        cell.from_bytes(data);
        return true;
    } catch (const std::out_of_range&) {
        return false;
    }
}

} // namespace

int LPCManage::LPCEFuseRead(const SharedDefs::ParaArgs& args) {
    Exchange ex(*this, args, LpcEFuseRead);
    ex.SetData(OtpAccess::LPCEFuseReadCell().to_bytes());
    if (const int Ret = ex.Run(); Ret != 0) return Ret;
    ReadBackFile file;
    const std::string name = "line" + std::to_string(args.LineId) + "_" + args.efuserbf;
    if (!file.Create(name)) return SharedDefs::FileNotExistErr;
    OtpAccess::LPCEFuseRWCell cell(ModName);
    cell.from_bytes(ex.HasData() ? ex.Data() : Bytes());
    cell.DumpValue();
    file.Append(cell.to_bytes());
    if (const int Ret = file.Finish(0, MgrLog(ModName)); Ret != 0) return Ret;
    MgrLog(ModName).log("LPCEFuseRead  efuserbf(" + name + ") success");
    return 0;
}

int LPCManage::LPCEFuseBurn(const SharedDefs::ParaArgs& args) {
    const auto& log = MgrLog(ModName);
    auto& ser = PortOf(args);
    ser.Drain();
    TimeoutGuard timeout(ser);
    timeout.Set(SharedDefs::Seconds(10));
    OtpAccess::LPCEFuseRWCell cell(ModName);
    const FileRead file = ReadImageFile(args.efusebin);
    if (file.missing) {
        log.logError("LPCEFuseBurn  efusebin(" + args.efusebin + ") does not exist, burn fail. ");
        return SharedDefs::FileNotExistErr;
    }
    if (!file.bytes) return SharedDefs::FileNotExistErr;
    // A burn cannot be undone: only a whole image whose digest holds goes out.
    if (file.bytes->size() < OtpAccess::EFuseReadRspCellLen || !ParseImage(cell, *file.bytes)) {
        log.logError("LPCEFuseBurn EFuseBurnCell get data failed from efusebin(" + args.efusebin + "). ");
        return SharedDefs::FileCheckErr;
    }
    if (OtpAccess::CheckEFuseReadRspCell(ModName, *file.bytes) != 0) {
        log.logError("LPCEFuseBurn efusebin(" + args.efusebin + ") digest does not match its image, burn refused. ");
        return SharedDefs::FileCheckErr;
    }
    cell.DumpValue();
    Exchange ex(*this, args, LpcEFuseBurn);
    ex.SetData(cell.to_bytes());
    if (const int Ret = ex.Run(); Ret != 0) return Ret;
    log.log("LPCEFuseBurn  success");
    return 0;
}

int LPCManage::LPCEFuseDumpFile(const SharedDefs::ParaArgs& args) {
    const auto& log = MgrLog(ModName);
    OtpAccess::LPCEFuseRWCell cell(ModName);
    const FileRead file = ReadImageFile(args.efusebin);
    if (file.missing) {
        log.logError("LPCEFuseBurnDumpFile efusebin(" + args.efusebin + ") does not exist, dump fail. ");
        return SharedDefs::FileNotExistErr;
    }
    if (!file.bytes) return SharedDefs::FileNotExistErr;
    if (!ParseImage(cell, *file.bytes)) {
        log.logError("LPCEFuseBurnDumpFile efusebin(" + args.efusebin + ") except. ");
        return SharedDefs::FileCheckErr;
    }
    cell.DumpValue();
    log.log("LPCEFuseBurnDumpFile  success");
    return 0;
}

} // namespace LoaderCalls
