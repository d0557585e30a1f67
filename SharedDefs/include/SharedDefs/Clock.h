#pragma once
// The time that timeouts and pauses are measured in: a monotonic clock and a
// sleep behind one interface. Code that waits takes a Clock& (the real one by
// default), so a test can hand it a clock that moves only when told and a 5 s
// timeout costs no real time.
//
// Dates (log stamps, file ages) are wall-clock time and do not go through it.
#include <chrono>

namespace SharedDefs {

using Seconds = std::chrono::duration<double>;

class Clock {
public:
    virtual ~Clock() = default;
    // Time since an arbitrary fixed origin; never goes back.
    virtual Seconds Now() const = 0;
    // Pauses the calling thread for d; zero or less returns at once.
    virtual void SleepFor(Seconds d) = 0;
};

// The real clock of the process (steady time, real sleeps). It has no state,
// so every user may share it. A sleep on it looks for a stop (UserBreak.h)
// every few hundredths of a second and ends with UserBreak when one ends the
// calling thread's waits.
Clock& SystemClock();

} // namespace SharedDefs
