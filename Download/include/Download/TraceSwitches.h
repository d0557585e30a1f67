#pragma once
// The component's process-wide trace switches, shared by every line and set
// from the parameter record by SetTraceInfo before a flow speaks the
// protocol; the last line to set them decides for all. What each switch
// gates:
//   TraceFlag             always 1: `trace` writes
//   TraceCmdFlag          bit 0: exchange and frame traces
//   TraceRspData          bit 1: received bytes
//   TraceSendData         bit 2: sent bytes
//   TraceTimeFlag         bit 3: time stamps
//   TraceCfgRawData       bit 4: read by nothing
//   TraceDeltaTimeFlag    bit 5: stamps relative to the first
//   TraceMsgEnable        bit 6: frame summary lines
//   TracePreambleDisable  bit 7: no preamble sync traces
#include <string>

#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/TraceSwitches.h"

namespace Download {

// The component's switches and its test-protocol switch, which turns the
// command frame's fault injection on.
SharedDefs::TraceSwitches& Trace();

// Sets the eight switches from args.trace (hexadecimal text; a text that is
// no number is logged and counts as 0) and the test-protocol switch from
// args.test_protocol.
void SetTraceInfo(const SharedDefs::ParaArgs& args);

// Logs "Time:%d.%06d" under modName while TraceTimeFlag is set: time since
// the first stamp while TraceDeltaTimeFlag is set (that first call arms the
// start, even with TraceTimeFlag clear), else the wall clock's second of the
// minute.
void TraceTime(const std::string& modName);

// Logs msg under modName while TraceFlag is 1.
void trace(const std::string& modName, const std::string& msg);

// Bytes as log text: two lowercase hex digits per byte, nothing around.
using SharedDefs::ProtocolTrace::trans;

} // namespace Download
