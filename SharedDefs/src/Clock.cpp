// The real clock: steady time and real sleeps, which a stop ends.
#include "SharedDefs/Clock.h"

#include <algorithm>
#include <thread>

#include "StopWait.h"

namespace SharedDefs {

namespace {

class SteadyClock : public Clock {
public:
    Seconds Now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void SleepFor(Seconds d) override {
        if (d > Seconds::zero()) std::this_thread::sleep_for(d);
    }
};

// A pause of a command: in pieces, each after a look for a stop.
class StoppableClock final : public SteadyClock {
public:
    void SleepFor(Seconds d) override {
        const Seconds end = Now() + d;
        for (Seconds left = d; left > Seconds::zero(); left = end - Now()) {
            detail::EndWaitAtStop();
            SteadyClock::SleepFor(std::min(left, detail::kStopCheck));
        }
    }
};

} // namespace

Clock& SystemClock() {
    static StoppableClock clock;
    return clock;
}

namespace detail {

Clock& PlainClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace detail

} // namespace SharedDefs
