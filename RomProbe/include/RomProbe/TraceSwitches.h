#pragma once
// The component's process-wide trace switches, which decide the optional log
// lines of detection, and the small log helpers that read them. Lines run in
// threads of their own and share these switches, set without a lock from the
// trace mask before every detection run; the last line to set them decides
// for all. What each switch gates here:
//   TraceFlag             always 1: trace() writes every line
//   TraceCmdFlag          mask bit 0
//   TraceRspData          bit 1: received bytes of the establishment check
//   TraceSendData         bit 2: sent bytes
//   TraceTimeFlag         bit 3: time stamps (on at load)
//   TraceCfgRawData       bit 4 (on at load)
//   TraceDeltaTimeFlag    bit 5: stamps relative to the first one (on at load)
//   TraceMsgEnable        bit 6: probe and search-window traces
//   TracePreambleDisable  bit 7: 0 lets the preamble reply trace through
#include <string>

#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/TraceSwitches.h"

namespace RomProbe {

// The component's switches.
SharedDefs::TraceSwitches& Trace();

// Sets the eight mask switches from args.trace, hexadecimal text; a text that
// is no hexadecimal number is logged as an error and counts as mask 0.
void SetTraceInfo(const SharedDefs::ParaArgs& args);

// Writes msg at info level on the component's logger while TraceFlag is 1.
void trace(const std::string& msg);

// Writes "Time:%d.%06d" on the logger ModName while TraceTimeFlag is on:
// time since the process's first stamp when TraceDeltaTimeFlag is on, else
// the second within the minute. The first call takes the start of the
// relative stamps, whatever the switches.
void TraceTime(const std::string& ModName);

// Two lowercase hexadecimal digits per byte, nothing between or around.
using SharedDefs::ProtocolTrace::trans;

} // namespace RomProbe
