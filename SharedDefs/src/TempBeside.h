#pragma once
// The hidden temporary files that a rewrite makes beside its target,
// "<folder>/.<name>.<12 hex digits>": made with O_EXCL and held under an
// flock(2) for as long as their maker may still use them, so that a later
// rewrite of the same target can tell a crash's leftover (no lock) from a
// file that another writer is still working on.
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "SharedDefs/UniqueFd.h"

namespace SharedDefs::temps {

// "<folder>/" of path ("" for a bare name).
std::string FolderOf(const std::string& path);

// A new temporary name beside path, not yet made.
std::string NameFor(const std::string& path);

// Takes the lock that marks the file at name as in use; an invalid
// descriptor when it cannot (the caller then goes on without it).
UniqueFd HoldLock(const std::string& name);

// Creates a new temporary file beside path with permission bits no wider
// than bits; its name goes to tmp and its lock to lock. An invalid
// descriptor (errno set, tmp empty) when none can be made.
UniqueFd Create(const std::string& path, mode_t bits, std::string& tmp, UniqueFd& lock);

// Removes the temporary files beside path that a writer left behind: those
// of path's own name that nobody holds locked, that were last written a
// minute or more ago (so a file caught between its creation and its lock is
// never taken), that have no other name and that keep, asked of the file
// opened, does not keep; each only while its name still reaches the file
// checked. Failures are ignored: a leftover is only untidy.
void RemoveStale(const std::string& path, const std::function<bool(const struct stat&)>& keep);

} // namespace SharedDefs::temps
