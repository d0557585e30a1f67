#pragma once
// Dropping the descriptors a forked process inherited from a multithreaded
// host: every port, lock and file of every other thread.

namespace SharedDefs::detail {

// Closes every descriptor from 3 up except keep. Async-signal-safe and free
// of allocation, for the child side of a fork.
void CloseInheritedExcept(int keep) noexcept;

} // namespace SharedDefs::detail
