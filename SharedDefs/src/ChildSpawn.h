#pragma once
// Starting a program without copying the host: the child shares the host's
// memory and descriptor table only until its exec, as vfork does, and takes
// a copy of no descriptor beyond 0-2 and the one it is to keep.

namespace SharedDefs::detail {

struct Spawned {
    int pid = -1;   // -1 when nothing runs
    int pidfd = -1; // the child's process descriptor, close-on-exec
    int err = 0;    // errno of a failed start; 0 when the program runs
};

// Starts the program at path with argv and envp in a process group of its
// own, with standard input from /dev/null, standard output and error of the
// host, keepFd as its descriptor 3 and no other descriptor, every signal at
// its default and none blocked. On a failed exec the child has already
// ended, telling nobody: the caller still reaps it through pidfd (waitid
// with __WALL).
Spawned SpawnProgram(const char* path, char* const* argv, char* const* envp, int keepFd) noexcept;

} // namespace SharedDefs::detail
