/*
 * Reads the device UUID into a read-back file and fetches miscellaneous values into a context.
 * LPCReadUUID checks the file name before any exchange, so a name that cannot be written fails
 * without anything being sent. It then sends the UUID read cell, appends the reply data, and lets
 * Finish write the file, whose outcome decides the result. LPCMiscFetch sends the context's fetch
 * cell and stores the reply data back in the context.
 */
#include "Exchange.h"
#include "LoaderCalls/FetchCells.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/ReadBackName.h"
#include "LoaderCalls/LpcTrace.h"
#include "ReadBackFile.h"
#include "SharedDefs/ErrorCodes.h"

namespace LoaderCalls {

int LPCManage::LPCReadUUID(const SharedDefs::ParaArgs& args) {
    auto& board = Journal::LogMgr::Instance().ModLog("Board0");
    // The default name Thread<LineId>_uuidrbf.bin applies when uuidrbf is empty or is the literal
    // uuidrbf.
    const std::string name = UuidRbfName(args);
    if (args.uuidrbf.empty() || args.uuidrbf == "uuidrbf")
        board.logDebug("LPCReadUUID, default uuidrbf path->" + name);
    else
        board.logDebug("LPCReadUUID, uuidrbf path->" + name);
    ReadBackFile file;
    if (const int r = file.CreateOrLog(name, args, "LPCReadUUID", board); r != 0) return r;

    Exchange ex(*this, args, LPCFlhUUIDRd);
    ex.SetData(LPCUUIDRdCell().to_bytes());
    // On an exchange failure nothing has been appended, so the ReadBackFile destructor commits
    // nothing.
    if (const int Ret = ex.Run(); Ret != 0) return Ret;
    // A reply without data bytes reads no UUID: never an empty file and 0.
    if (!ex.HasData() || ex.Data().empty()) {
        MgrLog(ModName).logError("LPCReadUUID fail, no data returned.");
        return SharedDefs::StorRDIDError;
    }
    TraceRspData(ModName, ex.Data());
    file.Append(ex.Data());
    // Finish with 0 replaces any earlier file whole; a write failure becomes the result before the
    // UUID is logged.
    if (const int Ret = file.Finish(0, board); Ret != 0) return Ret;
    board.log("LPCReadUUID " + trans(ex.Data()));
    return 0;
}

int LPCManage::LPCMiscFetch(const SharedDefs::ParaArgs& args, LPCMiscFetchCtx& ctx) {
    // A context with no cell set sends a default-built one.
    const LPCMiscFetchCell cell = ctx.GetFetchCell().value_or(LPCMiscFetchCell());
    Exchange ex(*this, args, LoaderCalls::LPCMiscFetch);
    ex.SetData(cell.to_bytes());
    if (const int Ret = ex.Run(); Ret != 0) return Ret;
    // Nor is an empty value a fetched one.
    if (!ex.HasData() || ex.Data().empty()) {
        MgrLog(ModName).logError("LPCMiscFetch fail, no data returned.");
        return SharedDefs::RspDataLenErr;
    }
    TraceRspData(ModName, ex.Data());
    ctx.SetFetchRspData(ex.Data());
    Journal::LogMgr::Instance().ModLog("Board0").log("LPCMiscFetch, value[" + trans(ex.Data()) + "]");
    return 0;
}

} // namespace LoaderCalls
