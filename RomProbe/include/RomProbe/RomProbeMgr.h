#pragma once
// A line's detection mailbox: it owns the line's detection engine, runs one
// detection attempt at a time for the line's thread, and queues the statuses
// that thread posts (attempt numbers, then success or failure) for host
// threads to take one by one without waiting.
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "RomProbe/ProbeConsts.h"
#include "RomProbe/RomProbeCls.h"
#include "SharedDefs/Clock.h"
#include "SharedDefs/ParaArgs.h"

namespace RomProbe {

class RomProbeMgr {
public:
    // The engine's pauses and time limits run on clock; the line's port must
    // wait on the same one.
    explicit RomProbeMgr(SharedDefs::Clock& clock = SharedDefs::SystemClock());

    // Drops every queued status.
    void BootDetClearStat();
    // Queues stat; never blocks.
    void BootDetMarkStat(int stat);
    // Takes the oldest status, or none when the queue is empty; never blocks.
    std::optional<int> BootDetGetStat();

    // One detection attempt: sets the trace switches from args, runs the
    // engine's RomProbeProc and returns its result (0 found, else a code
    // greater than 1).
    int BootDetMgrMain(const SharedDefs::ParaArgs& args);

    const int tDetSuccessStat = 0xCCEE;
    const int tDetFailStat = 0xFFFF;
    const std::string ModName = RomProbe::ModName;
    RomProbeCls tRomProbe;

private:
    std::mutex mu;
    std::deque<int> tQueue;
};

} // namespace RomProbe
