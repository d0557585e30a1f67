#pragma once
// The component's process-wide trace switches, shared by every line and set
// from the parameter record by SetTraceInfo before a flow speaks the
// protocol; the last line to set them decides for all. Each switch is an
// atomic word read with relaxed order.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "SharedDefs/ParaArgs.h"

namespace Download {

extern std::atomic<int> TraceFlag;            // always 1: `trace` writes
extern std::atomic<int> TraceCmdFlag;         // bit 0: exchange and frame traces
extern std::atomic<int> TraceRspData;         // bit 1: received bytes
extern std::atomic<int> TraceSendData;        // bit 2: sent bytes
extern std::atomic<int> TraceTimeFlag;        // bit 3: time stamps
extern std::atomic<int> TraceCfgRawData;      // bit 4: read by nothing
extern std::atomic<int> TraceDeltaTimeFlag;   // bit 5: stamps relative to the first
extern std::atomic<int> TraceMsgEnable;       // bit 6: frame summary lines
extern std::atomic<int> TracePreambleDisable; // bit 7: no preamble sync traces

// Sets the eight switches from args.trace (hexadecimal text; a text that is
// no number is logged and counts as 0) and the test-protocol switch from
// args.test_protocol.
void SetTraceInfo(const SharedDefs::ParaArgs& args);

// Whether the test-protocol switch holds the shared magic text, which turns
// the command frame's fault injection on.
bool TestProtocolOn();

// Logs "Time:%d.%06d" under modName while TraceTimeFlag is set: time since
// the first stamp while TraceDeltaTimeFlag is set (that first call arms the
// start, even with TraceTimeFlag clear), else the wall clock's second of the
// minute.
void TraceTime(const std::string& modName);
// The stamp text: a span since the start (seconds within a day) or a wall
// clock reading (second of the minute), each with its microseconds.
std::string TraceTimeText(std::chrono::microseconds sinceStart);
std::string TraceTimeText(std::chrono::system_clock::time_point wall);

// Logs msg under modName while TraceFlag is 1.
void trace(const std::string& modName, const std::string& msg);

// Bytes as log text: two lowercase hex digits per byte, nothing around.
std::string trans(std::span<const std::uint8_t> data);

} // namespace Download
