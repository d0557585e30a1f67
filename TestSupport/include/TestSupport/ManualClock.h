#pragma once
// A clock for tests whose time moves only when told: by Advance, or by
// someone sleeping on it, which returns at once with the time moved on. A 5 s
// timeout or a 1 s retry pause then costs no real time, and a test can check
// how much time the code under test spent. Safe to share between threads.
#include <mutex>

#include "SharedDefs/Clock.h"

namespace TestSupport {

class ManualClock final : public SharedDefs::Clock {
public:
    using Seconds = SharedDefs::Seconds;

    explicit ManualClock(Seconds start = Seconds::zero()) : now(start) {}

    Seconds Now() const override {
        std::lock_guard<std::mutex> lk(mu);
        return now;
    }
    void SleepFor(Seconds d) override { Advance(d); }

    // Moves the time on by d; zero or less leaves it, the clock never goes back.
    void Advance(Seconds d) {
        std::lock_guard<std::mutex> lk(mu);
        if (d > Seconds::zero()) now += d;
    }

private:
    mutable std::mutex mu;
    Seconds now;
};

} // namespace TestSupport
