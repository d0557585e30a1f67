/*
 * Checks memory ranges against the holes in TqMemHoleList and formats trace dumps. RwMemAddrCheck
 * refuses a range that starts inside a hole or runs across a hole's start. MemWriteRoom counts the
 * bytes writable from an address before the next hole or the 4 GiB limit. DumpData prints 16 bytes
 * per line through ConvertLine and ConvertWord, which show each 4-byte group in reversed order.
 */
#include "LoaderCalls/MemGuards.h"

#include <algorithm>

#include "Journal/LogMgr.h"
#include "LoaderCalls/LpcConsts.h"
#include "LoaderCalls/LpcTrace.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace LoaderCalls {

// Example with a hole [0x1000, 0x2000): Addr 0x0F00 and Len 0x200 give end 0x1100, which is past
// 0x1000, so the range is refused. Len 0x100 gives end 0x1000, which is not past Start, so it
// passes.
int RwMemAddrCheck(std::uint64_t Addr, std::uint64_t Len) {
    // Both are at most 64-bit; a sum beyond 2^64 cannot come from 32-bit
    // requests, but saturate so that it can never wrap below a range.
    const std::uint64_t end = Len > UINT64_MAX - Addr ? UINT64_MAX : Addr + Len;
    // Returns 0 when no hole is touched. With an empty hole list, every range passes.
    for (const auto& [Start, End] : TqMemHoleList) {
        if (Start <= Addr && Addr < End) return SharedDefs::CmdParaError;
        if (Addr < Start && end > Start) return SharedDefs::CmdParaError;
    }
    return 0;
}

int RwMemAddrTestMagicCheck(std::uint64_t Addr, std::uint64_t) {
    // Passes any address whose bits 24 to 31 are all set. The length is ignored.
    return (Addr & 0xFF000000u) == 0xFF000000u ? 0 : SharedDefs::CmdParaError;
}

std::uint64_t MemWriteRoom(std::uint64_t Addr) {
    constexpr std::uint64_t kAddressSpace = 1ULL << 32;
    if (Addr >= kAddressSpace) return 0;
    // Addresses that pass the check above skip the hole checks and reach the 4 GiB limit. For
    // example, 0xFF000000 gets 0x01000000 bytes.
    if (RwMemAddrTestMagicCheck(Addr, 0) == 0) return kAddressSpace - Addr;
    std::uint64_t end = kAddressSpace;
    for (const auto& [Start, End] : TqMemHoleList) {
        if (Start <= Addr && Addr < End) return 0;
        // Keeps the nearest hole start above Addr. Example: holes starting at 0x3000 and 0x5000
        // with Addr 0x1000 give room 0x2000.
        if (Addr < Start) end = std::min(end, Start);
    }
    return end - Addr;
}

std::string ConvertWord(std::span<const std::uint8_t> Data) {
    // Takes at most four bytes, and fewer when the span is shorter, so the last word of a line can
    // be partial.
    const std::size_t size = std::min<std::size_t>(Data.size(), 4);
    std::vector<std::uint8_t> word(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(size));
    std::reverse(word.begin(), word.end());
    return trans(word);
}

std::string ConvertLine(std::span<const std::uint8_t> Data) {
    std::string line = "    " + ConvertWord(Data);
    // A line holds up to four words, from offsets 0, 4, 8 and 12 of the given span.
    for (std::size_t off = 4; off < 16 && off < Data.size(); off += 4)
        line += "    " + ConvertWord(Data.subspan(off));
    return line;
}

void DumpData(const std::string& ModName, std::uint64_t Addr, std::span<const std::uint8_t> Data) {
    if (Trace().TraceCfgRawData == 0) return;
    Journal::CModLog& log = Journal::LogMgr::Instance().ModLog(ModName);
    log.log("Data:");
    // The "Data:" heading is logged whenever raw-data tracing is on. The rows themselves appear
    // only when debug logging is on.
    if (!log.IsDebugOn()) return;
    // Each row is labelled with Addr plus its offset, so the second row of a dump at 0x4000 reads
    // 0x00004010.
    for (std::size_t off = 0; off < Data.size(); off += 16)
        log.logDebug(SharedDefs::StrFormat("0x%08llx: %s", static_cast<unsigned long long>(Addr + off),
                                           ConvertLine(Data.subspan(off)).c_str()));
}

} // namespace LoaderCalls
