/*
 * Reads and erases a named external storage area over the loader line. Both paths check the
 * storage name and look up its descriptor in the transfer parameters. They then turn a 0xFFFFFFFF
 * length into "to the area's end", check that the range lies in the area, and convert the logical
 * address into an offset from the storage's base. The read fetches blocks under a longer port
 * time-out and writes each block's share into a read-back file. The erase sends extended-command
 * erase steps under the erase time-out and stops at the first step that fails.
 */
#include <algorithm>

#include "Exchange.h"
#include "LoaderCalls/BurnCells.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/MemCells.h"
#include "LoaderCalls/MemGuards.h"
#include "ReadBackFile.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"
#include "StoreKinds/StorArea.h"
#include "protocol/NameField.h"

namespace LoaderCalls {

using SharedDefs::StorResClass;
using SharedDefs::StrFormat;

namespace {

constexpr std::uint64_t kToAreaEnd = 0xFFFFFFFF;

// Widens a value to unsigned long long so that it matches the %llx conversions passed to
// StrFormat.
unsigned long long U(std::uint64_t v) { return static_cast<unsigned long long>(v); }

// Returns null when the call carries no transfer parameters, or when the lookup by name finds
// nothing. Both callers answer null with UnknownExtStorError.
const StorResClass* FindStor(const SharedDefs::ParaArgs& args) {
    if (!args.tTransPara) return nullptr;
    return args.tTransPara->GetAssoPara().GetExtStorByType(args.ext_stor_name);
}

// A length of 0xFFFFFFFF asks for the rest of the area from addr on.
std::uint64_t ClipToArea(const StorResClass& stor, std::uint64_t addr, std::uint64_t len) {
    // Example: with a base of 0x1000 and a size of 0x2000, the end is 0x3000. A read at 0x1800
    // with the sentinel length then becomes 0x1800 bytes. An address outside the area keeps the
    // sentinel, and the legality check judges it as given.
    const auto base = static_cast<std::uint64_t>(stor.base_lna);
    const std::uint64_t end = base + static_cast<std::uint64_t>(stor.base_size);
    return len == kToAreaEnd && addr >= base && addr < end ? end - addr : len;
}

// 1 when [addr, addr + len) lies in the area; len is clipped first.
bool AreaLegal(const StorResClass& stor, std::uint64_t addr, std::uint64_t len) {
    // The check answers 1 for a legal range. The values are handed over as signed 64-bit numbers.
    return StoreKinds::ChkExtStorObjAreaLegal(&stor, static_cast<std::int64_t>(addr),
                                              static_cast<std::int64_t>(len)) == 1;
}

} // namespace

// A baud below the block-read threshold only draws a warning. The read still goes on by blocks.
int LPCManage::LPCExtStorRead(const SharedDefs::ParaArgs& args) {
    const auto& log = MgrLog(ModName);
    if (args.agbaud < 921600)
        log.logWarn(StrFormat("LPCExtStorRd start, args.agbaud less than 921600:0x%llx", U(args.agbaud)));
    // An empty name is refused before any lookup. The lookup would otherwise be asked for a
    // storage with no name.
    if (args.ext_stor_name.empty()) {
        log.logError("LPCExtStorRd args.ext_stor_name not exist");
        return SharedDefs::UnknownExtStorError;
    }
    const StorResClass* stor = FindStor(args);
    if (!stor) {
        log.logError("LPCExtStorRead, GetExtStorByType None");
        return SharedDefs::UnknownExtStorError;
    }
    // Need throws std::invalid_argument when the field is absent. Nothing here catches it, so it
    // leaves this method.
    const std::uint64_t memaddr = Need(args.memaddr, "memaddr");
    const std::uint64_t memlen = ClipToArea(*stor, memaddr, Need(args.memlen, "memlen"));
    if (!AreaLegal(*stor, memaddr, memlen)) {
        log.log("LPCExtStorRead ChkExtStorObjAreaLegal fail");
        return SharedDefs::ParameterError;
    }
    ExtStorBlkRdCallMgr call;
    call.ReadFrExtStor = 1;
    call.ExtStorNameLen = static_cast<std::int64_t>(args.ext_stor_name.size());
    // The length was already stored in the call record above. This check decides whether the name
    // fits the name field of the command.
    if (args.ext_stor_name.size() > kNameFieldLen) {
        log.logError(StrFormat("LPCExtStorRd, ext_stor_name len %zu large than 15", args.ext_stor_name.size()));
        return SharedDefs::UnknownExtStorError;
    }
    call.ExtStorNameStr = args.ext_stor_name;
    // A negative offset means the address does not map into this storage. It is refused as a
    // parameter error.
    const std::int64_t offset = StoreKinds::GetExtStorObjOffstFrLNA(stor, static_cast<std::int64_t>(memaddr));
    if (offset < 0) {
        log.logError(StrFormat("LPCExtStorRd, memaddr 0x%llx invalid", U(memaddr)));
        return SharedDefs::ParameterError;
    }
    call.RdOffSetAddr = static_cast<std::uint64_t>(offset);
    call.RdSize = memlen;
    // The block read's result passes through unchanged. Only a failure is logged here.
    const int Ret = LPCExtStorBlk64KExtendRd(args, call);
    if (Ret != 0) log.log(StrFormat("LPCExtStorRead fail, 0x%x", Ret));
    return Ret;
}

// The read-back file is named after the offset within the storage, not after the linear address.
// The time-out guard puts the port's old time-out back on every return, including an early
// failure.
int LPCManage::LPCExtStorBlk64KExtendRd(const SharedDefs::ParaArgs& args, const ExtStorBlkRdCallMgr& call) {
    const auto& log = MgrLog(ModName);
    log.log(StrFormat("LPCExtStorBlk64KExtendRd start, linear mem addr:0x%llx, mem len:0x%llx ",
                      U(args.memaddr.value_or(0)), U(call.RdSize)));
    log.log(StrFormat("LPCExtStorBlk64KExtendRd start, %s, offst mem addr:0x%llx ", call.ExtStorNameStr.c_str(),
                      U(call.RdOffSetAddr)));
    ReadBackFile file;
    if (const int r = file.CreateOrLog(MemRbfName(args, call.RdOffSetAddr, call.RdSize), args,
                                       "LPCExtStorBlk64KExtendRd", log);
        r != 0)
        return r;

    auto& ser = PortOf(args);
    TimeoutGuard timeout(ser);
    timeout.Set(BlockReadTimeout(ser));
    int Ret = 0;
    // Each pair is a start offset and a length, planned with the block reply length as the step.
    // The block cell carries only the start offset, so every reply is a whole block.
    for (const auto& [offset, CurLen] : PlanPieces(call.RdOffSetAddr, call.RdSize, MaxRspFlhBlkRdDataLen)) {
        Exchange ex(*this, args, LpcFlhBlkRead);
        LPCFlhBlkRdCell cell;
        cell.SetOptStorage(SharedDefs::StorIdForExt);
        cell.SetOptExtStorInfo(call.ExtStorNameStr, call.ExtStorNameLen);
        cell.Assign(static_cast<std::int64_t>(offset));
        ex.SetData(cell.to_bytes());
        if ((Ret = ex.Run()) != 0) return Ret;
        TraceRspData(ModName, ex.Data());
        // Run took a whole block; the file keeps the range's share of it.
        file.Append(std::span(ex.Data()).first(CurLen));
        log.log(StrFormat("LPCExtStorBlk64KExtendRd success, mem addr:0x%llx, mem len:0x%llx ", U(offset), U(CurLen)));
        DumpData(ModName, offset, ex.Data());
    }
    // Ret is always 0 here, because every failing exchange returns inside the loop. Finish gives
    // the final result.
    return file.Finish(Ret, log);
}

// Wraps the erase record in an extended command with the external-flash erase code. A failure is
// logged at normal level, a success only at debug level.
int LPCManage::LPCETCEFStorErsStep(const SharedDefs::ParaArgs& args, ETCErsEFStorIE& ie) {
    LPCExtendCmdCell cell(LpcETCErsExtFlh);
    cell.AssignDataBytes(ie.to_bytes());
    const int Ret = LPCExtendCmdProc(args, cell);
    // Both texts take the same two values, the step's offset and size, so a single format call
    // serves both outcomes.
    const auto text = Ret != 0 ? "Ext Erase fail, mem addr:0x%llx, mem len:0x%llx "
                               : "Erase success, mem addr:0x%llx, mem len:0x%llx ";
    const std::string line = StrFormat(text, U(static_cast<std::uint64_t>(ie.EraseFileOffst)),
                                       U(static_cast<std::uint64_t>(ie.EraseFileSz)));
    if (Ret != 0)
        MgrLog(ModName).log(line);
    else
        MgrLog(ModName).logDebug(line);
    return Ret;
}

// The range is a logical address in the storage's window, as for the read;
// each step carries its offset from the storage's base, beside that base.
int LPCManage::LPCETCEraseEFStor(const SharedDefs::ParaArgs& args) {
    const auto& log = MgrLog(ModName);
    // The record is filled step by step. The name, its length and the storage base stay the same
    // for every erase step, while Assign rewrites the address and length each time.
    ETCErsEFStorIE ie;
    if (args.ext_stor_name.empty()) {
        log.logError("LPCETCEraseEFStor args.ext_stor_name not exist");
        return SharedDefs::UnknownExtStorError;
    }
    const StorResClass* stor = FindStor(args);
    if (!stor) {
        log.logError("LPCETCEraseEFStor, GetExtStorByType None");
        return SharedDefs::UnknownExtStorError;
    }
    // The length is stored before the size check. An oversized name still returns before anything
    // is sent.
    ie.ExtStorNameLen = static_cast<std::int64_t>(args.ext_stor_name.size());
    if (args.ext_stor_name.size() > kNameFieldLen) {
        log.logError("LPCETCEraseEFStor, ext_stor_name len " + args.ext_stor_name + " large than 15");
        return SharedDefs::UnknownExtStorError;
    }
    const std::uint64_t memaddr = Need(args.memaddr, "memaddr");
    const std::uint64_t memlen = ClipToArea(*stor, memaddr, Need(args.memlen, "memlen"));
    if (!AreaLegal(*stor, memaddr, memlen)) {
        log.logError("LPCETCEraseEFStor ChkExtStorObjAreaLegal fail");
        return SharedDefs::ParameterError;
    }
    const auto offset = static_cast<std::uint64_t>(StoreKinds::GetExtStorObjOffstFrLNA(stor, static_cast<std::int64_t>(memaddr)));
    ie.ExtStorNameStr = args.ext_stor_name;
    // Each step carries the storage's base next to its own offset, as the comment above the method
    // describes.
    ie.StorBaseAddr = stor->GetBaseLNA();

    // The guard restores the entry time-out when the method returns. SetEraseTimeout then raises
    // the time-out for the wait an erase needs.
    TimeoutGuard timeout(PortOf(args));
    log.log("External flash erase flow.");
    const bool chip = SetEraseTimeout(args, timeout, ModName);
    // The steps are planned over the offset, not the logical address. A chip erase is planned
    // differently from a ranged one.
    for (const auto& [addr, len] : PlanEraseSteps(offset, memlen, chip)) {
        ie.Assign(static_cast<std::int64_t>(addr), static_cast<std::int64_t>(len));
        if (const int Ret = LPCETCEFStorErsStep(args, ie); Ret != 0) return Ret;
    }
    // The success line reports the logical address and the clipped length that the caller asked
    // for.
    log.log(StrFormat("Erase OK, [0x%llx, 0x%llx]", U(memaddr), U(memlen)));
    return 0;
}

} // namespace LoaderCalls
