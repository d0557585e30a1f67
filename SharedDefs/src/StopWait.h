#pragma once
// How the tool's waits meet a stop (the operator's break, or SIGTERM or
// SIGHUP on the command line): every pause on the real clock and every wait
// of a serial port looks for one at least every kStopCheck, so a stop ends
// a wait on a silent board as it ends a pause between steps.
#include "SharedDefs/Clock.h"

namespace SharedDefs::detail {

// The longest piece of a wait before it looks for a stop again.
inline constexpr Seconds kStopCheck{0.05};

// Throws UserBreak when a stop ends this thread's waits now: one it has not
// seen yet (it then counts as seen), or one it took a short grace ago, which
// its break path (a disconnect) had to wait on the board.
void EndWaitAtStop();

// Steady time and real sleeps that no stop cuts short: for waits that must
// run to their end, as the one for a killed process group to die.
Clock& PlainClock();

} // namespace SharedDefs::detail
