/*
 * Decodes a trace bit mask into separate switches and formats trace time stamps. TimeStamp gives
 * either the time since the first stamp, wrapped daily, or the wall clock's seconds within the
 * minute. mu guards the test-protocol text, testMode and startTime.
 */
#include "SharedDefs/TraceSwitches.h"

#include "SharedDefs/Bytes.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/NumberText.h"
#include "SharedDefs/StrFormat.h"

namespace SharedDefs {

TraceSwitches::TraceSwitches(std::uint32_t maskAtLoad, StampStart start) : stampStart(start) { SetMask(maskAtLoad); }

void TraceSwitches::SetMask(std::uint32_t v) {
    // Bit 0 is the lowest; for example, mask 0x48 sets TraceTimeFlag (bit 3) and TraceMsgEnable
    // (bit 6).
    TraceCmdFlag = v & 1;
    TraceRspData = (v >> 1) & 1;
    TraceSendData = (v >> 2) & 1;
    TraceTimeFlag = (v >> 3) & 1;
    TraceCfgRawData = (v >> 4) & 1;
    TraceDeltaTimeFlag = (v >> 5) & 1;
    TraceMsgEnable = (v >> 6) & 1;
    TracePreambleDisable = (v >> 7) & 1;
}

bool TraceSwitches::SetMaskText(std::string_view text) {
    const auto n = ParseNumberText(text, kHexText);
    // Unparsable text clears every switch and returns false so the caller can log InvalidMaskLine;
    // only the low 32 bits count.
    SetMask(n ? n->Low32() : 0);
    return n.has_value();
}

std::string TraceSwitches::InvalidMaskLine(const std::string& text) {
    return StrFormat("args.trace :%s invalid hex , trace will be set to 0", text.c_str());
}

void TraceSwitches::SetTestProtocol(std::string text) {
    std::lock_guard<std::mutex> lk(mu);
    testMode = text == TestProtocolMagic;
    testProtocol = std::move(text);
}

std::string TraceSwitches::GetTestProtocol() const {
    std::lock_guard<std::mutex> lk(mu);
    return testProtocol;
}

std::optional<std::string> TraceSwitches::TimeStamp(const Clock& clock) {
    const bool delta = TraceDeltaTimeFlag != 0;
    std::optional<Seconds> since;
    // startTime is fixed at the first call even while TraceTimeFlag is off, so deltas count from
    // then.
    if (delta || stampStart == StampStart::FirstStamp) {
        std::lock_guard<std::mutex> lk(mu);
        const Seconds now = clock.Now();
        if (!startTime) startTime = now;
        if (delta) since = now - *startTime;
    }
    if (!TraceTimeFlag) return std::nullopt;
    if (since) return TraceTimeText(std::chrono::duration_cast<std::chrono::microseconds>(*since));
    return TraceTimeText(std::chrono::system_clock::now());
}

std::string TraceTimeText(std::chrono::microseconds sinceStart) {
    const long long us = sinceStart.count();
    // For 90061.5 s: 90061 % 86400 = 3661, giving "Time:3661.500000".
    return StrFormat("Time:%lld.%06lld", us / 1000000 % 86400, us % 1000000);
}

std::string TraceTimeText(std::chrono::system_clock::time_point wall) {
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(wall.time_since_epoch()).count();
    // Only the second within the minute shows: 125 s past the epoch prints as "Time:5.…".
    return StrFormat("Time:%lld.%06lld", us / 1000000 % 60, us % 1000000);
}

namespace ProtocolTrace {
std::string trans(std::span<const std::uint8_t> data) { return HexLower(data); }
} // namespace ProtocolTrace

} // namespace SharedDefs
