/*
 * Wraps one detection engine together with a mutex-guarded FIFO of integer statuses.
 * BootDetMarkStat appends, BootDetGetStat takes the oldest or none, and BootDetMgrMain applies the
 * record's trace mask, runs detection and logs the outcome.
 */
#include "RomProbe/RomProbeMgr.h"

#include "ProbeLog.h"
#include "RomProbe/TraceSwitches.h"

namespace RomProbe {

RomProbeMgr::RomProbeMgr(SharedDefs::Clock& clock) : tRomProbe(ModName, clock) {}

void RomProbeMgr::BootDetClearStat() {
    // Pops one entry per pass until the queue reports empty.
    while (BootDetGetStat()) {
    }
}

void RomProbeMgr::BootDetMarkStat(int stat) {
    std::lock_guard<std::mutex> lk(mu);
    tQueue.push_back(stat);
}

std::optional<int> RomProbeMgr::BootDetGetStat() {
    std::lock_guard<std::mutex> lk(mu);
    if (tQueue.empty()) return std::nullopt;
    const int stat = tQueue.front();
    tQueue.pop_front();
    return stat;
}

int RomProbeMgr::BootDetMgrMain(const SharedDefs::ParaArgs& args) {
    SetTraceInfo(args);
    const int result = tRomProbe.RomProbeProc(args);
    LogFor(ModName).log(result == 0 ? "RomProbeProc success " : "RomProbeProc fail ");
    return result;
}

} // namespace RomProbe
