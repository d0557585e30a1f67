// What a configuration reload asks of the lines: which are busy, the reset
// of their per-image download records, and which have another board now.
#include <mutex>

#include "ProductLine.h"
#include "setup/Utilities.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

// Refuses the whole reset while the registry flag Stat is 1, meaning some line holds a claim.
// Otherwise every line's per-image records are dropped under the line-list lock, so no claim can
// start partway through.
void ProductLine::ResetDldStat() {
    std::lock_guard lk(tPLLock);
    if (Stat == 1) {
        Log().logError("Can not reset download statwhen process is not idle");
        return;
    }
    for (const auto& line : FlashLineList) line->ResetDldStat();
}

// Unlike ResetDldStat, this ignores the registry flag. It skips each line that is busy at the
// moment and resets only the idle ones, so busy lines keep their records.
void ProductLine::ResetDldStatIdleLines() {
    std::lock_guard lk(tPLLock);
    Log().log("ResetDldStat Idle Lines");
    for (const auto& line : FlashLineList)
        if (!IsLineBusy(*line)) line->ResetDldStat();
}

// Ids in lineids that no registry line has are ignored, and lines whose id is not in the set are
// left alone.
void ProductLine::MarkLinesMoved(const std::set<std::int64_t>& lineids) {
    std::lock_guard lk(tPLLock);
    for (const auto& line : FlashLineList)
        if (lineids.count(line->GetLineId()) != 0) line->MarkMoved();
}

std::set<std::int64_t> ProductLine::GetBusyLineSet() {
    std::set<std::int64_t> busy;
    std::lock_guard lk(tPLLock);
    try {
        Log().log(SharedDefs::StrFormat("GetBusyLineSet len %zu", FlashLineList.size()));
        for (std::size_t i = 0; i < FlashLineList.size(); ++i) {
            const auto& line = *FlashLineList[i];
            if (!IsLineBusy(line)) continue;
            Log().log(SharedDefs::StrFormat("GetBusyLineSet not idle, idx %zu, lineid %lld", i,
                                            static_cast<long long>(line.GetLineId())));
            busy.insert(line.GetLineId());
        }
    } catch (...) {
        Log().log("GetBusyLineSet except");
    }
    return busy;
}

} // namespace BurnCore
