#pragma once
// The trace switches of one protocol component (boot download, loader
// commands). Each component holds one set for the whole process: a line that
// sets them changes the tracing of every line from its next read on, so each
// switch is read and written on its own, without a lock.
//
// The trace mask is a hexadecimal text; its bits 0 to 7 set, in order,
// TraceCmdFlag, TraceRspData, TraceSendData, TraceTimeFlag, TraceCfgRawData,
// TraceDeltaTimeFlag, TraceMsgEnable and TracePreambleDisable. TraceFlag has
// no bit and stays 1.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "SharedDefs/Clock.h"

namespace SharedDefs {

class TraceSwitches {
public:
    std::atomic<int> TraceFlag{1};
    std::atomic<int> TraceCmdFlag{0};
    std::atomic<int> TraceRspData{0};
    std::atomic<int> TraceSendData{0};
    std::atomic<int> TraceTimeFlag{0};
    std::atomic<int> TraceCfgRawData{1};
    std::atomic<int> TraceDeltaTimeFlag{1};
    std::atomic<int> TraceMsgEnable{0};
    std::atomic<int> TracePreambleDisable{0};

    // Sets the eight mask switches from the low 8 bits of mask.
    void SetMask(std::uint32_t mask);
    // Reads text as a hexadecimal number ("ff", "0xFF") and sets the mask
    // from it; a text that is not one sets 0 and returns false.
    bool SetMaskText(std::string_view text);

    // The test-protocol text; frames are damaged on purpose only while it
    // equals TestProtocolMagic.
    void SetTestProtocol(std::string text);
    std::string GetTestProtocol() const;
    bool TestModeOn() const { return testMode.load(); }

    // The time stamp line "Time:%d.%06d", or nothing while TraceTimeFlag is
    // off. The first call made while TraceDeltaTimeFlag is on fixes the start
    // (once per process, whether or not a line is made); with that switch on
    // the line gives the seconds within a day and the microseconds since the
    // start, else the wall clock's second of the minute and microsecond.
    std::optional<std::string> TimeStamp(const Clock& clock);

private:
    mutable std::mutex mu; // the two texts below
    std::string testProtocol;
    std::optional<Seconds> startTime;
    std::atomic<bool> testMode{false};
};

} // namespace SharedDefs
