#pragma once
// The command line's stop signals as the operator's break.

namespace BurnCore {

// From now on the first SIGINT, SIGTERM or SIGHUP asks for a break
// (RequestUserBreak; the latter two naming themselves, see
// SharedDefs::StopSignal); after it a SIGINT (the operator's second Ctrl+C)
// ends the program as it would without the handlers, and a further SIGTERM
// or SIGHUP changes nothing (a closing terminal sends SIGHUP twice). A
// signal the program was started ignoring stays ignored. Called inside the
// run's BreakScope (SharedDefs/UserBreak.h), so that no stop it catches is
// dropped by a reset of the commands the run then calls.
void CatchStopSignalsAsBreak();

// The exit status of a run that a stop reached: for a stop signal other
// than SIGINT 128 plus its number, as a shell gives for a program the signal
// ended; 1 for the operator's interrupt.
int StopSignalExitStatus();

} // namespace BurnCore
