/*
 * Writes memory from a file, or from the call's inline bytes, in 128-byte LpcMemWrite exchanges.
 * Each piece's address is checked before it is sent, and the write stops at the first failure.
 * Each written piece is dumped to the log.
 */
#include <algorithm>

#include "Exchange.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/MemCells.h"
#include "LoaderCalls/MemGuards.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

using SharedDefs::Bytes;
using SharedDefs::StrFormat;

namespace {
// Bytes sent in each write exchange.
constexpr std::uint64_t kWriteStep = 128;
}

int LPCManage::LPCMemWr(const SharedDefs::ParaArgs& args) {
    const auto& log = MgrLog(ModName);
    const std::uint64_t memaddr = Need(args.memaddr, "memaddr");
    log.log(StrFormat("Write start, mem addr:0x%llx, file = %s.", static_cast<unsigned long long>(memaddr),
                      args.memwrf.c_str()));
    Bytes WrData;
    // With no file name, the data comes from wrdata and is dumped once up front, before any
    // exchange.
    if (args.memwrf.empty()) {
        WrData.assign(args.wrdata.begin(), args.wrdata.end());
        log.log(StrFormat("Write start, mem addr:0x%llx, data source from wrdata:",
                          static_cast<unsigned long long>(memaddr)));
        DumpData(ModName, memaddr, WrData);
    } else {
        try {
            // Never more than can be written; at a refused address one
            // piece, for the address check to answer as ever.
            WrData = SharedDefs::ReadInputFile(args.memwrf, std::max(MemWriteRoom(memaddr), kWriteStep));
        } catch (const SharedDefs::InputFileError& e) {
            // Any input-file error is reported as FileNotExistErr, whatever its cause.
            log.logError(e.what());
            return SharedDefs::FileNotExistErr;
        }
        log.log(StrFormat("Write start, mem addr:0x%llx, data source from file %s:",
                          static_cast<unsigned long long>(memaddr), args.memwrf.c_str()));
    }
    log.log(StrFormat("Write start, mem addr:0x%llx, mem len:0x%zx ", static_cast<unsigned long long>(memaddr),
                      WrData.size()));

    int Ret = 0;
    std::uint64_t Idx = 0;
    for (const auto& [MemAddr, CurLen] : PlanPieces(memaddr, WrData.size(), kWriteStep)) {
        // A piece passes when the address check accepts it. It also passes when the address check
        // refuses it but the test-magic check returns 0. On refusal, Ret holds the test-magic
        // check's nonzero code.
        if (RwMemAddrCheck(MemAddr, CurLen) != 0 && (Ret = RwMemAddrTestMagicCheck(MemAddr, CurLen)) != 0) {
            log.logError(StrFormat("Write error, invalid mem addr:0x%llx, mem len:0x%llx.",
                                   static_cast<unsigned long long>(MemAddr), static_cast<unsigned long long>(CurLen)));
            return Ret;
        }
        // Idx is the sum of the lengths already sent, so the slice lines up with MemAddr. For
        // example, the third piece starts at byte 256 of WrData.
        const Bytes CurWrData(WrData.begin() + static_cast<std::ptrdiff_t>(Idx),
                              WrData.begin() + static_cast<std::ptrdiff_t>(Idx + CurLen));
        Exchange ex(*this, args, LpcMemWrite);
        LPCMemWrCell cell;
        cell.Assign(static_cast<std::int64_t>(MemAddr), static_cast<std::int64_t>(CurLen));
        cell.AssignWrData(CurWrData);
        ex.SetData(cell.to_bytes());
        if ((Ret = ex.Run()) != 0) return Ret;
        log.log(StrFormat("write success, mem addr:0x%llx, mem len:0x%llx ", static_cast<unsigned long long>(MemAddr),
                          static_cast<unsigned long long>(CurLen)));
        DumpData(ModName, MemAddr, CurWrData);
        Idx += CurLen;
    }
    // With no data to write the loop never runs, and 0 is returned.
    return Ret;
}

} // namespace LoaderCalls
