#pragma once
// Running an outside program (the external reset command, the package
// extractor) as a child of the tool, waiting for its end within a time limit.
//
// The program gets /dev/null as its standard input, so it can never wait on
// the host's terminal, and keeps the host's standard output, standard error
// and environment. It starts with SIGCHLD at its default and no signal
// blocked, whatever the host has set, and runs in a process group of its
// own: when the program ends, past the time limit, or at the caller's stop
// (the operator's break), the whole group is killed (SIGKILL), helpers the
// program started and left in the background included, and the runner
// returns once none of them is left (within a short bound), so nothing of
// the program writes a file after its caller went on. Should the
// process that ran it end meanwhile (killed, crashed), the reaper kills the
// group at once: nothing of it writes a file after that process is gone.
//
// Its end is learnt from the tool's small reaper program (childreaper,
// beside this library), which starts the program, waits for it and reports
// the status through a pipe. The reaper is started through the C library's
// spawn without copying the host: it shares the host's memory only until
// its exec and keeps no descriptor beyond standard input, output and error
// and its pipe, so a port or lock of another thread stays that thread's
// alone, and a start costs as little in a large host as in a small one; the
// program gets no descriptor beyond 0-2. The reaper is the one in the folder
// of this library's real file, wherever the host loaded it from; one that is
// missing or broken is the tool's fault, told as such (ReaperFailed), never
// the program's; a start the system could not or would not make (out of
// processes or memory, a sandbox refusing it) is the system's, told in its
// terms (SystemFailed). No lock of the tool is held while either starts or
// runs. The host's handling of SIGCHLD plays no part: a host that ignores
// SIGCHLD (whose ended children the kernel removes unseen) or that reaps
// every child in a handler still gets the program's status. The host's
// signal settings are never touched.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SharedDefs/Clock.h"

namespace SharedDefs {

struct ChildEnd {
    enum class How {
        Exited,      // value: its exit code
        Signaled,    // value: the signal that ended it
        TimedOut,    // killed at the time limit, with its group; value 0
        StartFailed, // value: the errno of the failed start of the program
                     // (missing, not executable, ...), or E2BIG when its
                     // arguments are too long for any start
        Lost,        // the reaper ended without a report (killed by someone
                     // else); value 0
        Stopped,     // killed with its group when the caller's stop said so;
                     // value 0
        ReaperFailed, // the tool's reaper is missing, not a program, could
                      // not start, or answered with no or a broken report,
                      // or did not end after it; value: an errno or 0
        SystemFailed, // the system could not start the reaper or the program
                      // now (out of processes, memory or descriptors), or
                      // refused to (EPERM, or EACCES on the reaper); value:
                      // the errno
    };
    ChildEnd(How how, int value, std::string cause = {}, std::string advice = {})
        : how(how), value(value), cause(std::move(cause)), advice(std::move(advice)) {}
    How how;
    int value;
    // ReaperFailed and Lost: what happened, naming the reaper's path;
    // SystemFailed: what the system did, with its reason.
    std::string cause;
    // ReaperFailed: what to do about it, naming the tool folder;
    // SystemFailed: what to do about it.
    std::string advice;

    // What a shell would report: the exit code, or 128 plus the signal
    // number; -1 when the program did not end by itself.
    int ShellStatus() const;
};

// Runs the program at the path argv[0] (no search of PATH), with argv as its
// arguments, and waits for its end at most timeLimit. The wait is real;
// when the limit passes it is told to clock as a sleep, as the serial port
// does with its timeouts. An empty argv or an argument
// holding a NUL byte does not start (StartFailed, EINVAL). When stop is
// given it is asked every 50 ms while the program runs; once it answers true
// the program's group is killed at once (Stopped). The reaper itself is
// given a short margin past its report (or its kill) to end; one that stays
// is killed, and nothing is left unreaped. A killed group is given the same
// margin to die.
ChildEnd RunChild(const std::vector<std::string>& argv, Seconds timeLimit, Clock& clock = SystemClock(),
                  const std::function<bool()>& stop = {});

} // namespace SharedDefs
