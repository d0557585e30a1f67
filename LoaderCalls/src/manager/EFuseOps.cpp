/*
 * Reads the agent's eFuse image into the line's read-back file, and burns an image file into the
 * eFuse. The read keeps a reply only after Exchange::Run has accepted it as one whole image. It
 * then creates the file and writes the parsed image re-serialised. The burn checks its input file
 * for length, parsability and digest before any frame is built, because a burn cannot be undone.
 */
#include <stdexcept>
#include <string>

#include "Exchange.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/ReadBackName.h"
#include "OtpAccess/EFuseImageFile.h"
#include "OtpAccess/EFuseReadCell.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "ReadBackFile.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"

namespace LoaderCalls {

using SharedDefs::Bytes;

namespace {

// Only a short image, reported by from_bytes as std::out_of_range, gives false; any other
// exception passes to the caller.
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
    const std::string name = EFuseRbfName(args);
    // The file is created only after the reply passed every check, so a failed read never reaches
    // the file.
    if (!file.Create(name, args)) {
        MgrLog(ModName).logError("LPCEFuseRead efuserbf(" + name + ") cannot be written: " + file.Failure());
        return file.FailureCode();
    }
    OtpAccess::LPCEFuseRWCell cell(ModName);
    // No ParseImage is needed here, because Run already required the reply to be exactly one eFuse
    // image.
    cell.from_bytes(ex.Data());
    cell.DumpValue();
    file.Append(cell.to_bytes());
    if (const int Ret = file.Finish(0, MgrLog(ModName)); Ret != 0) return Ret;
    MgrLog(ModName).log("LPCEFuseRead  efuserbf(" + name + ") success");
    return 0;
}

int LPCManage::LPCEFuseBurn(const SharedDefs::ParaArgs& args) {
    const auto& log = MgrLog(ModName);
    auto& ser = PortOf(args);
    // Stale bytes are dropped and the wait is raised to 10 s even before the file is read. The
    // Exchange built later drains the port again.
    ser.Drain();
    TimeoutGuard timeout(ser);
    timeout.Set(SharedDefs::Seconds(10));
    OtpAccess::LPCEFuseRWCell cell(ModName);
    const OtpAccess::EFuseImageFile file = OtpAccess::ReadEFuseImageFile(args.efusebin);
    if (!file.bytes) {
        log.logError("LPCEFuseBurn  efusebin(" + args.efusebin + ") " + file.problem + ", burn fail. ");
        SharedDefs::NoteInputProblem(args.efusebin, file.problem, SharedDefs::FromCurrentFolder());
        return SharedDefs::FileNotExistErr;
    }
    // A burn cannot be undone: only a file that is exactly one image, whose
    // digest holds, goes out.
    if (file.Longer()) {
        log.logError("LPCEFuseBurn efusebin(" + args.efusebin + ") is longer than an eFuse image of " +
                     std::to_string(OtpAccess::EFuseReadRspCellLen) + " bytes, burn refused. ");
        return SharedDefs::FileCheckErr;
    }
    // The size test runs first and longer files were refused above, so ParseImage only ever gets
    // exactly one image's bytes. The digest is checked after parsing.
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

} // namespace LoaderCalls
