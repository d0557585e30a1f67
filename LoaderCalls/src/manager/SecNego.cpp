/*
 * Runs the secure download context negotiation in one exchange. The cell is built from the
 * context's signature bytes, mapping id and upgrade flag. The reply decides the context's
 * negotiation state. A reply shorter than the defined cell, or one whose success flag is not 1,
 * marks the last negotiation failed and returns SECDldCtxNegoNotSucError. On success the reply's
 * mode is stored in the context.
 */
#include "Exchange.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/SecNegoCells.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

using SharedDefs::StrFormat;

int LPCManage::LPCSecDldCtxNegoCall(const SharedDefs::ParaArgs& args, SecDldCtxLink& ctx) {
    const auto& log = MgrLog(ModName);
    Exchange ex(*this, args, LpcSecDldCtxNego);
    LPCSecDldNegoCell cell;
    cell.SetSignBytes(ctx.GetSignBytes());
    cell.SetMapSecLpcCId(ctx.GetMapSecLpcCId());
    cell.SetBLImgDevelopUpgFlag(ctx.GetBLImgDevelopUpgFlag());
    // A nonzero force-test check switches the cell into its forced test form before it is encoded.
    if (ctx.ChkSecNegoForceCrTest() != 0) {
        cell.SecNegoForceCrTest();
        log.log("LPCSecDldCtxNegoCall SecNegoForceCrTest");
    }
    ex.SetData(cell.to_bytes());
    log.log("LPCSecDldCtxNegoCall start       \t\t\t******");
    // An exchange failure returns as is, leaving the context's negotiation state untouched.
    if (const int Ret = ex.Run(); Ret != 0) return Ret;

    LPCSecDldNegoRspCell rsp(ModName);
    const std::size_t len = ex.HasData() ? ex.Data().size() : 0;
    if (len < rsp.GetDefinedCellLen()) {
        ctx.SetSecDldLastNegoFail();
        log.log(StrFormat("LPCSecDldCtxNegoCall Rsp Data Len 0x%zx error", len));
        return SharedDefs::SECDldCtxNegoNotSucError;
    }
    rsp.from_bytes(ex.Data());
    if (rsp.ChkNegoSuc() != 1) {
        ctx.SetSecDldLastNegoFail();
        log.logError(StrFormat("LPCSecDldCtxNegoCall NegoSuc 0, ResultBitMap 0x%x", rsp.GetNegoResultBitMap()));
        return SharedDefs::SECDldCtxNegoNotSucError;
    }
    ctx.SetSecDldLastNegoSuc();
    ctx.SetLastNegoRspSecMd(rsp.GetNegoRspResultMd());
    log.logError(StrFormat("NegoRspResultMd  %d.", rsp.GetNegoRspResultMd()));
    return 0;
}

} // namespace LoaderCalls
