#pragma once
// The command line's stop signals as the operator's break.

namespace BurnCore {

// From now on the first SIGINT, SIGTERM or SIGHUP asks for a break
// (RequestUserBreak; the latter two naming themselves, see
// SharedDefs::StopSignal); after it a SIGINT (the operator's second Ctrl+C)
// ends the program as it would without the handlers, and a further SIGTERM
// or SIGHUP changes nothing (a closing terminal sends SIGHUP twice). A
// signal the program was started ignoring stays ignored. Breaks asked
// before are none of the calling thread's concern.
void CatchStopSignalsAsBreak();

// The exit status of a command that failed once a stop signal other than
// SIGINT asked for the break: 128 plus its number, as a shell gives for a
// program the signal ended; 0 when no such signal came.
int StopSignalExitStatus();

} // namespace BurnCore
