#pragma once
// Starting a program through the C library's spawn: the child shares the
// host's memory only until its exec, as vfork does, and keeps no descriptor
// beyond 0-2 and the one it is to have as 3.

#include <sys/types.h>

namespace SharedDefs::detail {

struct Spawned {
    pid_t pid = -1; // -1 when nothing runs
    int err = 0;    // errno of a failed start
};

// Starts the program at path with argv and envp in a process group of its
// own, with standard input from /dev/null, standard output and error of the
// host, keepFd (above 3) as its descriptor 3 and no other descriptor,
// every signal at its default and none blocked. Where the C library cannot
// close from 4 on, the program is one that does so itself first (the
// reaper). A failed exec has been reaped by the C library already.
Spawned SpawnProgram(const char* path, char* const* argv, char* const* envp, int keepFd) noexcept;

} // namespace SharedDefs::detail
