#include "SharedDefs/TraceSwitches.h"

#include <chrono>
#include <ctime>

#include "SharedDefs/Constants.h"
#include "SharedDefs/NumberText.h"
#include "SharedDefs/StrFormat.h"

namespace SharedDefs {

void TraceSwitches::SetMask(std::uint32_t v) {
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
    static constexpr NumberSyntax kMask{.base = 16, .prefixes = "x", .underscores = true};
    const auto n = ParseNumberText(text, kMask);
    SetMask(n ? n->Low32() : 0);
    return n.has_value();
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
    std::optional<Seconds> since;
    if (TraceDeltaTimeFlag) {
        std::lock_guard<std::mutex> lk(mu);
        if (!startTime) startTime = clock.Now();
        since = clock.Now() - *startTime;
    }
    if (!TraceTimeFlag) return std::nullopt;
    long long secs = 0, micros = 0;
    if (since) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(*since).count();
        secs = us / 1000000 % 86400;
        micros = us % 1000000;
    } else {
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm parts{};
        localtime_r(&t, &parts);
        secs = parts.tm_sec;
        micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    }
    return StrFormat("Time:%lld.%06lld", secs, micros);
}

} // namespace SharedDefs
