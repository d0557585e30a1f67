// The real clock and the manual clock of the tests.
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SharedDefs/Clock.h"
#include "TestSupport/ManualClock.h"

using namespace std::chrono_literals;
using SharedDefs::Seconds;
using TestSupport::ManualClock;

namespace {

TEST(SystemClock, SleepsForRealAndNeverGoesBack) {
    SharedDefs::Clock& clock = SharedDefs::SystemClock();
    const Seconds before = clock.Now();
    clock.SleepFor(20ms);
    const Seconds slept = clock.Now() - before;
    EXPECT_GE(slept, 20ms);
    EXPECT_LT(slept, 2s);

    const Seconds again = clock.Now();
    clock.SleepFor(Seconds(-5)); // returns at once
    EXPECT_LT(clock.Now() - again, 1s);
}

TEST(ManualClock, MovesOnlyWhenToldOrSleptOn) {
    ManualClock clock(Seconds(10));
    EXPECT_EQ(clock.Now(), Seconds(10));

    // Wall time comes from steady_clock, so the check shows that SleepFor on the manual clock
    // moves its reading without blocking the thread.
    const auto start = std::chrono::steady_clock::now();
    clock.SleepFor(3600s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // The clock starts at 10 s and the sleep adds 3600 s, which gives 3610.
    EXPECT_EQ(clock.Now(), Seconds(3610));

    clock.Advance(0.25s);
    EXPECT_EQ(clock.Now(), Seconds(3610.25));
    clock.Advance(Seconds(-100)); // never back
    clock.SleepFor(Seconds(-1));
    // Neither the negative Advance nor the negative SleepFor moved the reading, so it stays at
    // 3610.25.
    EXPECT_EQ(clock.Now(), Seconds(3610.25));
}

// Lines pause on one shared clock from several threads: every pause counts.
TEST(ManualClockConcurrency, PausesFromManyThreadsAllCount) {
    ManualClock clock;
    std::vector<std::thread> lines;
    for (int t = 0; t < 4; ++t)
        lines.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                clock.SleepFor(1ms);
                (void)clock.Now();
            }
        });
    for (auto& l : lines) l.join();
    // Four threads each make 1000 pauses of 1 ms, so the pauses add up to 4 s from a default start
    // of zero. The near-check absorbs rounding from summing 4000 small steps.
    EXPECT_NEAR(clock.Now().count(), 4.0, 1e-9);
}

} // namespace
