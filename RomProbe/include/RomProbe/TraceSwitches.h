#pragma once
// The component's process-wide trace switches, which decide the optional log
// lines of detection, and the small log helpers that read them. Lines run in
// threads of their own and share these switches: each is an atomic, set
// without a lock from the trace mask before every detection run, and the
// last line to set them decides for all.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "SharedDefs/ParaArgs.h"

namespace RomProbe {

extern std::atomic<int> TraceFlag;            // always 1: trace() writes every line
extern std::atomic<int> TraceCmdFlag;         // mask bit 0
extern std::atomic<int> TraceRspData;         // bit 1: received bytes of the establishment check
extern std::atomic<int> TraceSendData;        // bit 2: sent bytes
extern std::atomic<int> TraceTimeFlag;        // bit 3: time stamps
extern std::atomic<int> TraceCfgRawData;      // bit 4
extern std::atomic<int> TraceDeltaTimeFlag;   // bit 5: stamps relative to the first one
extern std::atomic<int> TraceMsgEnable;       // bit 6: probe and search-window traces
extern std::atomic<int> TracePreambleDisable; // bit 7: 0 lets the preamble reply trace through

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
std::string trans(std::span<const std::uint8_t> data);

} // namespace RomProbe
