/*
 * Erases flash in steps. LPCFlashErase sets the erase time-out through a guard that restores it on
 * return. It then splits the range with PlanEraseSteps and sends one LpcFlashErase exchange per
 * step, stopping at the first failure. Two secure-download-context NACK codes come back to the
 * caller as those codes instead of NACK.
 */
#include "Exchange.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/MemCells.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

using SharedDefs::StrFormat;

// Only the address and length are taken from the given cell. A fresh cell is built from them and
// sent.
int LPCManage::LPCFlashEraseStep(const SharedDefs::ParaArgs& args, const LPCMemEraseCell& StepEraseCell) {
    const auto& log = MgrLog(ModName);
    const auto MemAddr = StepEraseCell.EraseAddr;
    const auto MemLen = StepEraseCell.EraseLen;
    log.logDebug(StrFormat("Erase start, mem addr:0x%llx, mem len:0x%llx ", static_cast<long long>(MemAddr),
                           static_cast<long long>(MemLen)));
    Exchange ex(*this, args, LpcFlashErase);
    LPCMemEraseCell cell;
    cell.Assign(MemAddr, MemLen);
    ex.SetData(cell.to_bytes());
    int Ret = ex.Run();
    if (Ret != 0) {
        log.log(StrFormat("Erase fail, mem addr:0x%llx, mem len:0x%llx ", static_cast<long long>(MemAddr),
                          static_cast<long long>(MemLen)));
        const auto code = ex.Rsp.NackErrorCode;
        // Only these two NACK codes are turned into their own value. Every other failure returns
        // the exchange's result unchanged.
        if (Ret == NACK && (code == static_cast<std::uint32_t>(SharedDefs::SECDldCtxEraseForbidError) ||
                            code == static_cast<std::uint32_t>(SharedDefs::SECDldCtxCreatStatError))) {
            Ret = static_cast<int>(code);
            log.log(StrFormat("Erase NackErrorCode 0x%x", Ret));
        }
        return Ret;
    }
    log.logDebug(StrFormat("Erase success, mem addr:0x%llx, mem len:0x%llx ", static_cast<long long>(MemAddr),
                           static_cast<long long>(MemLen)));
    return 0;
}

int LPCManage::LPCFlashErase(const SharedDefs::ParaArgs& args) {
    // Both fields are required. Need throws before the port's time-out is touched.
    const std::uint64_t memaddr = Need(args.memaddr, "memaddr");
    const std::uint64_t memlen = Need(args.memlen, "memlen");
    TimeoutGuard timeout(PortOf(args));
    const bool chip = SetEraseTimeout(args, timeout, ModName);
    int Ret = 0;
    for (const auto& [addr, len] : PlanEraseSteps(memaddr, memlen, chip)) {
        LPCMemEraseCell step;
        step.Assign(static_cast<std::int64_t>(addr), static_cast<std::int64_t>(len));
        if ((Ret = LPCFlashEraseStep(args, step)) != 0) return Ret;
    }
    MgrLog(ModName).log(StrFormat("Erase OK, [0x%llx, 0x%llx]", static_cast<unsigned long long>(memaddr),
                                  static_cast<unsigned long long>(memlen)));
    // Ret stays 0 when every step succeeds, or when the plan yields no steps at all. The OK line
    // is logged in both cases.
    return Ret;
}

} // namespace LoaderCalls
