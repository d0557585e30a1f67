#pragma once
// The command line's SIGINT as the operator's break.

namespace BurnCore {

// From now on the first SIGINT asks for a break (RequestUserBreak) and a
// second one ends the program as it would without the handler. A SIGINT the
// program was started ignoring stays ignored. Breaks asked before are none of
// the calling thread's concern.
void CatchInterruptAsBreak();

} // namespace BurnCore
