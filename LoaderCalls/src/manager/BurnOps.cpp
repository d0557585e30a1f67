/*
 * Runs the burn-one trigger, the burn status query and the system reset, each as one Exchange. A
 * payload cell, where one is needed, goes out through Exchange::Run, and its result is returned.
 * On a plain burn-one, two secure-context refusals are turned into their own codes.
 */
#include "Exchange.h"
#include "LoaderCalls/BurnCells.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/MemCells.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

using SharedDefs::StrFormat;

int LPCManage::LPCBurnOneTrig(const SharedDefs::ParaArgs& args) {
    Exchange ex(*this, args, LpcBurnOne);
    LPCBurnOneCell cell;
    cell.Assign(static_cast<std::int64_t>(Need(args.imgid, "imgid")));
    ex.SetData(cell.to_bytes());
    MgrLog(ModName).log("LPCBurnOneTrig start       \t\t\t******");
    int Ret = ex.Run();
    const auto code = ex.Rsp.NackErrorCode;
    // A NACK that carries one of the two secure-context burn errors is returned as that code
    // instead of NACK. The ext trigger below keeps a plain NACK.
    if (Ret == NACK && (code == static_cast<std::uint32_t>(SharedDefs::SECDldCtxBurnForbidError) ||
                        code == static_cast<std::uint32_t>(SharedDefs::SECDldCtxCreatStatError))) {
        Ret = static_cast<int>(code);
        MgrLog(ModName).log(StrFormat("LPCBurnOneTrig NackErrorCode 0x%x", Ret));
    }
    return Ret;
}

int LPCManage::LPCBurnOneExtTrig(const SharedDefs::ParaArgs& args, const LPCOptPara& opt) {
    Exchange ex(*this, args, LpcBurnOne);
    LPCBurnOneCell cell;
    if (opt.StorageId != 0) cell.SetOptStorage(opt.StorageId);
    cell.Assign(static_cast<std::int64_t>(Need(args.imgid, "imgid")));
    ex.SetData(cell.to_bytes());
    MgrLog(ModName).log("LPCBurnOneTrig(Ext) start       \t\t\t******");
    return ex.Run();
}

int LPCManage::LPCGetBurnStat(const SharedDefs::ParaArgs& args) {
    Exchange ex(*this, args, LpcGetBurnStatus);
    if (const int Ret = ex.Run(); Ret != 0) return Ret;
    // On success the reply's download status is the result; a failed exchange returns its error
    // code instead.
    return static_cast<int>(ex.Info.DldStatus);
}

int LPCManage::LPCSysReset(const SharedDefs::ParaArgs& args) {
    Exchange ex(*this, args, LpcSysReset);
    return ex.Run();
}

} // namespace LoaderCalls
