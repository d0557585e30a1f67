#pragma once
// The end of a process group the child runner killed: a program and the
// helpers it started may take a moment to die after the kill (a write to a
// slow disk finishes first), and the runner's caller must not go on, or the
// tool end, while one of them can still write a file.
#include <sys/types.h>

#include "SharedDefs/Clock.h"

namespace SharedDefs::detail {

// True once no process of the group is left but ended ones whose parent has
// not reaped them (a container's first process may never do so).
bool GroupEnded(pid_t group);

// Waits until GroupEnded, at most until the deadline on clock; true once it
// ended.
bool AwaitGroupEnd(pid_t group, Seconds deadline, Clock& clock);

} // namespace SharedDefs::detail
