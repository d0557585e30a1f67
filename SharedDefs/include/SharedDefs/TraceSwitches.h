#pragma once
// The trace switches of one protocol component (boot ROM detection, boot
// download, loader commands). Each component holds one set for the whole
// process: a line that sets them changes the tracing of every line from its
// next read on, so each switch is read and written on its own, without a lock.
//
// The trace mask is a hexadecimal text; its bits 0 to 7 set, in order,
// TraceCmdFlag, TraceRspData, TraceSendData, TraceTimeFlag, TraceCfgRawData,
// TraceDeltaTimeFlag, TraceMsgEnable and TracePreambleDisable. TraceFlag has
// no bit and stays 1. The components differ only in the values their sets
// take at load and in when relative time stamps start counting.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "SharedDefs/Clock.h"

namespace SharedDefs {

class TraceSwitches {
public:
    // What starts the count of relative time stamps: the first stamp taken
    // while TraceDeltaTimeFlag is on, or the very first stamp whatever the
    // switches.
    enum class StampStart { WhileDelta, FirstStamp };
    // The mask at load of the boot download and loader command sets:
    // TraceCfgRawData and TraceDeltaTimeFlag on.
    static constexpr std::uint32_t kMaskAtLoad = 0x30;

    TraceSwitches() : TraceSwitches(kMaskAtLoad, StampStart::WhileDelta) {}
    TraceSwitches(std::uint32_t maskAtLoad, StampStart stampStart);

    std::atomic<int> TraceFlag{1};
    std::atomic<int> TraceCmdFlag{0};
    std::atomic<int> TraceRspData{0};
    std::atomic<int> TraceSendData{0};
    std::atomic<int> TraceTimeFlag{0};
    std::atomic<int> TraceCfgRawData{0};
    std::atomic<int> TraceDeltaTimeFlag{0};
    std::atomic<int> TraceMsgEnable{0};
    std::atomic<int> TracePreambleDisable{0};

    // Sets the eight mask switches from the low 8 bits of mask.
    void SetMask(std::uint32_t mask);
    // Reads text as a hexadecimal number (blanks around, a sign, an optional
    // "0x" or "0X", digits in either case; a negative value gives the bits of
    // its two's complement) and sets the mask from it; a text that is not one
    // sets 0 and returns false.
    bool SetMaskText(std::string_view text);
    // The error line for a mask text that SetMaskText refused.
    static std::string InvalidMaskLine(const std::string& text);

    // The test-protocol text; frames are damaged on purpose only while it
    // equals TestProtocolMagic.
    void SetTestProtocol(std::string text);
    std::string GetTestProtocol() const;
    bool TestModeOn() const { return testMode.load(); }

    // The time stamp line "Time:%d.%06d", or nothing while TraceTimeFlag is
    // off. The start of relative stamps is fixed once per process, by the
    // call that StampStart names, whether or not a line is made; while
    // TraceDeltaTimeFlag is on the line gives the time since that start,
    // else the wall clock.
    std::optional<std::string> TimeStamp(const Clock& clock);

private:
    const StampStart stampStart;
    mutable std::mutex mu; // the two values below
    std::string testProtocol;
    std::optional<Seconds> startTime;
    std::atomic<bool> testMode{false};
};

// The stamp texts: a span since the start (seconds within a day) or a wall
// clock reading (second of the minute), each with its microseconds.
std::string TraceTimeText(std::chrono::microseconds sinceStart);
std::string TraceTimeText(std::chrono::system_clock::time_point wall);

namespace ProtocolTrace {
// Bytes as the protocol components' traces show them: two lowercase hex
// digits per byte, nothing between or around (HexLower).
std::string trans(std::span<const std::uint8_t> data);
} // namespace ProtocolTrace

} // namespace SharedDefs
