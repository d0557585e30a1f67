#pragma once
// The loader command component's trace switches and trace functions. The
// switches are one set for the process: SetTraceInfo, which each connecting
// flow of a line calls, changes the tracing of every line.
#include <string>

#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/TraceSwitches.h"

namespace LoaderCalls {

// The component's switches (TraceFlag, TraceCmdFlag, ... and TestProtocol).
SharedDefs::TraceSwitches& Trace();

// Sets the eight mask switches from args.trace (hexadecimal text; any other
// text sets 0 with an error line under "Board0") and the test protocol from
// args.test_protocol. While the test protocol damages frames, every call
// says so at warning level.
void SetTraceInfo(const SharedDefs::ParaArgs& args);

// The time stamp line under ModName while TraceTimeFlag is on.
void TraceTime(const std::string& ModName);

// msg at info level under ModName while TraceFlag is 1.
void trace(const std::string& ModName, const std::string& msg);

// Bytes as the component's traces show them: two lowercase hex digits per
// byte, no separator.
using SharedDefs::ProtocolTrace::trans;

} // namespace LoaderCalls
