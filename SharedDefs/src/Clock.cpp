// The real clock: steady time and real sleeps.
#include "SharedDefs/Clock.h"

#include <thread>

namespace SharedDefs {

namespace {

class SteadyClock final : public Clock {
public:
    Seconds Now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void SleepFor(Seconds d) override {
        if (d > Seconds::zero()) std::this_thread::sleep_for(d);
    }
};

} // namespace

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace SharedDefs
