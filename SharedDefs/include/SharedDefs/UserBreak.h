#pragma once
// The operator's interrupt (the console break) as a process-wide request.
//
// Whoever sees the interrupt asks for a break: the command-line program from
// its SIGINT handler, a host from its own handler or wherever it wants the
// running downloads stopped. The libraries install no signal handler.
//
// The request reaches a line at the points that test it (CheckUserBreak): the
// attempts of the boot download's exchanges and preamble syncs, and of the
// loader's preamble sync, and every read of an outside file's bytes
// (InputFile.h, which reads nothing once the command is stopped:
// CommandStopped); and wherever the line waits: every pause on the
// real clock (SystemClock) and every wait of a serial port on the board
// looks for it every few hundredths of a second. There it is thrown as
// UserBreak, which the download drivers and the loader's exchanges turn into
// their break results. The waits for a child program (the external reset
// command, the package extractor) take it (TakeUserBreak) and end the
// program and its process group at once. Each thread sees a request once:
// after the throw its break path (a disconnect, say) runs, but its waits end
// a short grace after the request was seen (again with UserBreak), enough
// for a board's answer, so a silent board holds a stopped command no longer
// than that. A command runs inside a BreakScope, opened where it begins (a
// host's call, the command line's signal set-up): requests made before
// that are none of its concern, and none made after is dropped. A device
// command (as a package command) starts with ResetUserBreak, which forgets
// only what came before its scope, so a request made while nothing ran does
// not break the next command, and one made as it began is not lost.
#include <stdexcept>
#include <string>

namespace SharedDefs {

class UserBreak : public std::runtime_error {
public:
    UserBreak() : std::runtime_error("user break") {}
};

// Asks for a break in every thread. Async-signal-safe: it only bumps a
// lock-free atomic counter.
void RequestUserBreak() noexcept;

// Asks for a break as above for a signal other than the console's interrupt
// (the command line's SIGTERM and SIGHUP), which is kept when it is the
// first to ask (StopSignal). Async-signal-safe.
void RequestUserBreak(int signal) noexcept;

// The signal that asked for the first break of the process; 0 when the
// interrupt or a host's call asked first, or none.
int StopSignal() noexcept;

// Who asked for the break, for the log: "SIGTERM", say, or "the operator's
// break" when no such signal did.
std::string BreakCause();

// The span of a command on this thread: from its construction, requests
// made before are none of the thread's concern, and ResetUserBreak inside it
// drops no request made after; at its end the stop the command took is
// forgotten (UserBreakTaken). Scopes nest: the outermost one fixes where
// the command began (the command line opens one before its signal set-up,
// and the host entries it then calls open theirs inside it).
class BreakScope {
public:
    BreakScope() noexcept;
    ~BreakScope();
    BreakScope(const BreakScope&) = delete;
    BreakScope& operator=(const BreakScope&) = delete;

private:
    bool outermost_;
};

// Requests made before this thread's command began (its outermost
// BreakScope) are none of its concern; outside a scope, requests made before
// now. A request made since the command began stays to be seen, even one
// the thread had seen already.
void ResetUserBreak() noexcept;

// True when a break was requested since this thread last saw one (or
// reset); the request then counts as seen.
bool TakeUserBreak() noexcept;

// Throws UserBreak when a break was requested since this thread last saw one
// (or reset); the request then counts as seen.
void CheckUserBreak();

// True when this thread has seen a request since its last reset: its
// command was stopped, and whatever failed after it failed by the stop.
bool UserBreakTaken() noexcept;

// True when this thread's command is stopped: a request it had not seen
// (now seen, as TakeUserBreak) or one it has seen since its last reset. For
// the points that decide whether the command goes on (the end of a load,
// before a write), so that a stop a step took and turned into a failure of
// its own is not missed there.
bool CommandStopped() noexcept;

} // namespace SharedDefs
