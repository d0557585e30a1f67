/*
 * Reads memory into a read-back file. LPCMemRd picks one of three paths. It uses block reads when
 * ReadsByBlocks agrees, and the single-reply test-window read when the test-magic check passes.
 * Otherwise it reads in 240-byte LpcMemRead exchanges, each piece passing RwMemAddrCheck first.
 * Every path creates its file before reading, appends each reply and finishes the file with the
 * result. Block reads convert the linear address into an offset within the AP or CP flash window
 * and run under a longer port time-out.
 */
#include "Exchange.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/LpcTrace.h"
#include "LoaderCalls/MemCells.h"
#include "LoaderCalls/MemGuards.h"
#include "LoaderCalls/ReadBackName.h"
#include "LoaderCalls/StorIds.h"
#include "ReadBackFile.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

using SharedDefs::StrFormat;

namespace {

// Bytes asked for in each ordinary read exchange.
constexpr std::uint64_t kReadStep = 240;
// The test-window read is one reply, whose length field is one byte.
constexpr std::uint64_t kMaxTestWindowLen = 255;

unsigned long long U(std::uint64_t v) { return static_cast<unsigned long long>(v); }

} // namespace

int LPCManage::LPCMemRd(const SharedDefs::ParaArgs& args) {
    const auto& log = MgrLog(ModName);
    if (ReadsByBlocks(args)) return LPCFlhBlk64KRd(args);
    // The flag asked for block reads but ReadsByBlocks refused them. The read goes on by ordinary
    // exchanges.
    if (args.flhstep64k == 1) {
        log.logWarn(StrFormat("FlhBlk64KRead not allowed as agbuad(%lld) too slow, pass to normal read ",
                              static_cast<long long>(args.agbaud)));
    }
    const std::uint64_t memaddr = Need(args.memaddr, "memaddr");
    const std::uint64_t memlen = Need(args.memlen, "memlen");
    log.log(StrFormat("Read start, mem addr:0x%llx, mem len:0x%llx ", U(memaddr), U(memlen)));
    ReadBackFile file;
    if (const int r = file.CreateOrLog(MemRbfName(args, memaddr, memlen), args, "Read", log); r != 0) return r;
    // A return of 0 marks the test window. That read creates its own file under the test-window
    // name instead of the one just made.
    if (RwMemAddrTestMagicCheck(memaddr, memlen) == 0) return LPCMemRdFlashTest(args);

    int Ret = 0;
    std::uint64_t Cnt = 0;
    for (const auto& [MemAddr, CurLen] : PlanPieces(memaddr, memlen, kReadStep)) {
        if ((Ret = RwMemAddrCheck(MemAddr, CurLen)) != 0) {
            log.logError(StrFormat("Read error, invalid mem addr:0x%llx, mem len:0x%llx.", U(MemAddr), U(CurLen)));
            return Ret;
        }
        Exchange ex(*this, args, LpcMemRead);
        LPCMemRdCell cell;
        cell.Assign(static_cast<std::int64_t>(MemAddr), static_cast<std::int64_t>(CurLen));
        ex.SetData(cell.to_bytes());
        if ((Ret = ex.Run()) != 0) return Ret;
        const auto& data = ex.Data();
        TraceRspData(ModName, data);
        file.Append(data);
        // With raw tracing on, every piece is logged with its reply size. Otherwise only every
        // 1024th piece (Cnt 0, 1024, 2048, …) and the piece reaching memaddr + memlen are logged.
        // At full 240-byte pieces, that is one line per 245760 bytes.
        if (Trace().TraceCfgRawData == 1)
            log.log(StrFormat("read success, mem addr:0x%llx, mem len:0x%zx ", U(MemAddr), data.size()));
        else if (Cnt % 1024 == 0 || MemAddr + CurLen >= memaddr + memlen)
            log.log(StrFormat("read success, mem addr:0x%llx, Cnt:0x%llx ", U(MemAddr), U(Cnt)));
        DumpData(ModName, MemAddr, data);
        ++Cnt;
    }
    // Ret is 0 here, because each failure returns inside the loop.
    return file.Finish(Ret, log);
}

int LPCManage::LPCFlhBlk64KRd(const SharedDefs::ParaArgs& args) {
    const auto& log = MgrLog(ModName);
    const std::uint64_t memaddr = Need(args.memaddr, "memaddr");
    const std::uint64_t memlen = Need(args.memlen, "memlen");
    log.log(StrFormat("FlhBlk64KRead start, linear mem addr:0x%llx, mem len:0x%llx ", U(memaddr), U(memlen)));
    // The storage is found from both the address and the length. Only the AP and CP flash windows
    // can be read by blocks.
    const int tStorageId = GetStorIdFromLNA(static_cast<std::int64_t>(memaddr), static_cast<std::int64_t>(memlen));
    if (tStorageId != SharedDefs::StorIdApFlash && tStorageId != SharedDefs::StorIdCpFlash) {
        log.logError(StrFormat("FlhBlk64KRead error, 0x%llx bytes at mem addr:0x%llx lie within no flash window.",
                               U(memlen), U(memaddr)));
        return SharedDefs::ParameterError;
    }
    const auto offset = static_cast<std::uint64_t>(GetOffstFromLNA(tStorageId, static_cast<std::int64_t>(memaddr)));
    log.log(StrFormat("FlhBlk64KRead start, %s, offst mem addr:0x%llx ", GetStorStrById(tStorageId).c_str(),
                      U(offset)));
    ReadBackFile file;
    // The file name uses the offset within the flash window, not the linear address.
    if (const int r = file.CreateOrLog(MemRbfName(args, offset, memlen), args, "FlhBlk64KRead", log); r != 0)
        return r;

    auto& ser = PortOf(args);
    TimeoutGuard timeout(ser);
    timeout.Set(BlockReadTimeout(ser));
    int Ret = 0;
    for (const auto& [MemAddr, CurLen] : PlanPieces(offset, memlen, MaxRspFlhBlkRdDataLen)) {
        if ((Ret = RwMemAddrCheck(memaddr, CurLen)) != 0) {
            log.logError(StrFormat("FlhBlk64KRead error, invalid mem addr:0x%llx, mem len:0x%llx.", U(MemAddr),
                                   U(CurLen)));
            return Ret;
        }
        Exchange ex(*this, args, LpcFlhBlkRead);
        LPCFlhBlkRdCell cell;
        // The storage id tells the block read which flash window the offset belongs to.
        cell.SetOptStorage(tStorageId);
        cell.Assign(static_cast<std::int64_t>(MemAddr));
        ex.SetData(cell.to_bytes());
        if ((Ret = ex.Run()) != 0) return Ret;
        TraceRspData(ModName, ex.Data());
        file.Append(ex.Data());
        log.log(StrFormat("FlhBlk64KRead success, mem addr:0x%llx, mem len:0x%zx ", U(MemAddr), ex.Data().size()));
        DumpData(ModName, MemAddr, ex.Data());
    }
    return file.Finish(Ret, log);
}

// The whole range goes in a single exchange. Its reply length must fit the one-byte field, so more
// than 255 bytes is a parameter error.
int LPCManage::LPCMemRdFlashTest(const SharedDefs::ParaArgs& args) {
    const auto& log = MgrLog(ModName);
    const std::uint64_t MemAddr = Need(args.memaddr, "memaddr");
    const std::uint64_t MemLen = Need(args.memlen, "memlen");
    log.log(StrFormat("Read start, mem addr:0x%llx, mem len:0x%llx ", U(MemAddr), U(MemLen)));
    if (MemLen > kMaxTestWindowLen) {
        log.logError(StrFormat("Read error, test window read of 0x%llx bytes, at most 0x%llx.", U(MemLen),
                               U(kMaxTestWindowLen)));
        return SharedDefs::ParameterError;
    }
    ReadBackFile file;
    if (const int r = file.CreateOrLog(TestWindowRbfName(args, MemAddr, MemLen), args, "Read", log); r != 0)
        return r;
    Exchange ex(*this, args, LpcMemRead);
    LPCMemRdCell cell;
    cell.Assign(static_cast<std::int64_t>(MemAddr), static_cast<std::int64_t>(MemLen));
    ex.SetData(cell.to_bytes());
    if (const int Ret = ex.Run(); Ret != 0) return Ret;
    TraceRspData(ModName, ex.Data());
    file.Append(ex.Data());
    log.log(StrFormat("read success, mem addr:0x%llx, mem len:0x%zx ", U(MemAddr), ex.Data().size()));
    DumpData(ModName, MemAddr, ex.Data());
    // Only a successful exchange reaches this line, so the file is finished with 0.
    return file.Finish(0, log);
}

} // namespace LoaderCalls
