#pragma once
// One descriptor waited on with poll() against a deadline on a Clock: the
// serial port's reads and writes and the child runner's wait share it.
#include "SharedDefs/Clock.h"

namespace SharedDefs::detail {

// Whether a stop (StopWait.h) ends the wait.
enum class AtStop { Ends, Waits };

// Waits until fd is ready for events or the deadline on clock passes.
// Returns poll()'s revents (not 0), 0 when the time ran out, -1 (errno set)
// when poll() failed. The wait itself is real; a wait that runs out is told
// to the clock as a sleep to the deadline, so the real clock sleeps off a
// rounding rest and a manual one moves to the deadline. With AtStop::Ends
// it waits in pieces and throws UserBreak when a stop ends it.
int PollUntil(int fd, short events, Seconds deadline, Clock& clock, AtStop atStop);

} // namespace SharedDefs::detail
