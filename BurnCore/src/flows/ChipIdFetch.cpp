// The chip id read through the loader's misc fetch, its text form, and the
// answer text written into the host's wrap-call record.
#include "front/CallFrame.h"
#include "Flows.h"
#include "LoaderCalls/FetchCells.h"
#include "LoaderCalls/LpcConsts.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;

int FetchCIdLpcCall(FlowLine& line, ParaArgs& args, LoaderCalls::LPCMiscFetchCtx& ctx) {
    LoaderCalls::LPCMiscFetchCell cell;
    cell.FetchInst = LoaderCalls::MiscFetchChipIDInst;
    ctx.SetFetchCell(cell);
    try {
        return line.LPCMiscFetch(args, ctx);
    } catch (...) {
        PrintFailure(std::current_exception());
        line.Log().logError("FetchChipID except");
        return SharedDefs::LineExceptError;
    }
}

void UpdateWrapCallRsp(FlowLine& line, ParaArgs& args, const std::string& rspstr) {
    if (!args.tWrapCallCtx) {
        line.Log().logError("UpdateWrapCallRsp: attr tWrapCallCtx unlegal");
        return;
    }
    line.Log().logError(SharedDefs::StrFormat("UpdateWrapCallRsp: %s", rspstr.c_str()));
    args.tWrapCallCtx->SetCallRspBytes(SharedDefs::Bytes(rspstr.begin(), rspstr.end()));
}

} // namespace BurnCore::Flows
