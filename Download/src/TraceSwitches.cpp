#include "Download/TraceSwitches.h"

#include <ctime>

#include "DldLog.h"
#include "Journal/LogNames.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/NumberText.h"

namespace Download {

std::atomic<int> TraceFlag{1};
std::atomic<int> TraceCmdFlag{0};
std::atomic<int> TraceRspData{0};
std::atomic<int> TraceSendData{0};
std::atomic<int> TraceTimeFlag{0};
std::atomic<int> TraceCfgRawData{1};
std::atomic<int> TraceDeltaTimeFlag{1};
std::atomic<int> TraceMsgEnable{0};
std::atomic<int> TracePreambleDisable{0};

namespace {

// The test-protocol text itself is only ever compared with the magic text,
// so the switch keeps the comparison's outcome.
std::atomic<bool> testProtocolOn{false};
// Microseconds since the epoch of the first stamp; 0 while unset.
std::atomic<long long> startTimeRecord{0};

constexpr std::memory_order relaxed = std::memory_order_relaxed;

std::atomic<int>* const maskSwitches[8] = {&TraceCmdFlag,    &TraceRspData,       &TraceSendData,
                                           &TraceTimeFlag,   &TraceCfgRawData,    &TraceDeltaTimeFlag,
                                           &TraceMsgEnable,  &TracePreambleDisable};

long long WallMicros(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

} // namespace

void SetTraceInfo(const SharedDefs::ParaArgs& args) {
    static constexpr SharedDefs::NumberSyntax hexMask{.base = 16, .prefixes = "x", .underscores = true};
    std::uint32_t mask = 0;
    if (auto parsed = SharedDefs::ParseNumberText(args.trace, hexMask))
        mask = parsed->Low32();
    else
        ModLogOf(Journal::LogNames::Unnamed)
            .logError(StrFormat("args.trace :%s invalid hex , trace will be set to 0", args.trace.c_str()));
    for (int n = 0; n < 8; ++n) maskSwitches[n]->store(static_cast<int>((mask >> n) & 1), relaxed);
    testProtocolOn.store(args.test_protocol == SharedDefs::TestProtocolMagic, relaxed);
}

bool TestProtocolOn() { return testProtocolOn.load(relaxed); }

std::string TraceTimeText(std::chrono::microseconds sinceStart) {
    const long long us = sinceStart.count();
    return StrFormat("Time:%d.%06d", static_cast<int>((us / 1000000) % 86400), static_cast<int>(us % 1000000));
}

std::string TraceTimeText(std::chrono::system_clock::time_point wall) {
    const long long us = WallMicros(wall);
    return StrFormat("Time:%d.%06d", static_cast<int>((us / 1000000) % 60), static_cast<int>(us % 1000000));
}

void TraceTime(const std::string& modName) {
    const auto now = std::chrono::system_clock::now();
    if (TraceDeltaTimeFlag.load(relaxed)) {
        // Lines stamp from their own threads: the first stamp of all sets the
        // start, and no later one may move it.
        long long unset = 0;
        startTimeRecord.compare_exchange_strong(unset, WallMicros(now), relaxed);
    }
    if (!TraceTimeFlag.load(relaxed)) return;
    if (TraceDeltaTimeFlag.load(relaxed))
        ModLogOf(modName).log(TraceTimeText(std::chrono::microseconds(WallMicros(now) - startTimeRecord.load(relaxed))));
    else
        ModLogOf(modName).log(TraceTimeText(now));
}

void trace(const std::string& modName, const std::string& msg) {
    if (TraceFlag.load(relaxed) == 1) ModLogOf(modName).log(msg);
}

std::string trans(std::span<const std::uint8_t> data) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t b : data) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

} // namespace Download
