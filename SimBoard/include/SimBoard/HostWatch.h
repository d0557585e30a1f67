#pragma once
// What the host does to its end of the line apart from sending bytes: opening
// and closing the port (inotify on the pseudo-terminal's slave) and the baud
// rate it sets. Logs "port-open" and "port-close" as they happen, and "baud"
// whenever the rate the host set differs from the one seen last, and on the
// first look after each open, so that the log shows the rate of every
// opening.
//
// The rate is looked at before each piece of input is taken (it is the rate
// those bytes were sent at) and a moment after each open, once the host has
// had time to set it.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "SharedDefs/UniqueFd.h"
#include "SimBoard/EventLog.h"

namespace SimBoard {

class HostWatch {
public:
    using Clock = std::chrono::steady_clock;
    // Time the host gets after opening to set its rate.
    static constexpr std::chrono::milliseconds kSettle{10};

    // Watches `slavePath`; `hostBaud` reads the rate the host set. A name
    // that cannot be watched leaves the opens and closes unseen (no "port-*"
    // events) but the rate still looked at.
    HostWatch(const std::string& slavePath, std::function<int()> hostBaud, EventLog& log);

    // To poll for open and close notices; -1 when not watching.
    int Fd() const { return notify_.valid() ? notify_.get() : -1; }
    // Takes the notices that arrived and logs them.
    void TakeNotices();
    // The host's rate now, logged as said above.
    int LookAtRate();
    // When the look after an open falls due, and that look.
    std::optional<Clock::time_point> WakeAt() const { return settleAt_; }
    void Tick(Clock::time_point now);

private:
    std::function<int()> hostBaud_;
    EventLog& log_;
    SharedDefs::UniqueFd notify_;
    int opens_ = 0;
    int lastRate_ = 0;
    bool reportNext_ = false;
    std::optional<Clock::time_point> settleAt_;
};

} // namespace SimBoard
