#include "RomProbe/TraceSwitches.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "ProbeLog.h"
#include "SharedDefs/NumberText.h"
#include "SharedDefs/StrFormat.h"

namespace RomProbe {

std::atomic<int> TraceFlag{1};
std::atomic<int> TraceCmdFlag{0};
std::atomic<int> TraceRspData{0};
std::atomic<int> TraceSendData{0};
std::atomic<int> TraceTimeFlag{1};
std::atomic<int> TraceCfgRawData{1};
std::atomic<int> TraceDeltaTimeFlag{1};
std::atomic<int> TraceMsgEnable{0};
std::atomic<int> TracePreambleDisable{0};

void SetTraceInfo(const SharedDefs::ParaArgs& args) {
    std::uint32_t mask = 0;
    if (const auto n = SharedDefs::ParseNumberText(args.trace, SharedDefs::kHexText))
        mask = n->Low32(); // a negative mask gives the bits of its two's complement
    else
        ModLog().logError(SharedDefs::StrFormat("args.trace :%s invalid hex , trace will be set to 0", args.trace.c_str()));
    std::atomic<int>* const bits[] = {&TraceCmdFlag,    &TraceRspData,       &TraceSendData,  &TraceTimeFlag,
                                      &TraceCfgRawData, &TraceDeltaTimeFlag, &TraceMsgEnable, &TracePreambleDisable};
    for (int n = 0; n < 8; ++n) bits[n]->store(static_cast<int>((mask >> n) & 1));
}

void trace(const std::string& msg) {
    if (TraceFlag == 1) ModLog().log(msg);
}

void TraceTime(const std::string& name) {
    // A log stamp, not a wait: it reads the process's own clocks.
    using namespace std::chrono;
    static std::once_flag started;
    static steady_clock::time_point StartTimeRecord;
    std::call_once(started, [] { StartTimeRecord = steady_clock::now(); });
    if (!TraceTimeFlag) return;
    long long secs = 0, micros = 0;
    if (TraceDeltaTimeFlag) {
        const auto elapsed = duration_cast<microseconds>(steady_clock::now() - StartTimeRecord).count();
        secs = (elapsed / 1000000) % 86400; // a day count is not shown
        micros = elapsed % 1000000;
    } else {
        const auto now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
        secs = (now / 1000000) % 60;
        micros = now % 1000000;
    }
    LogFor(name).log(SharedDefs::StrFormat("Time:%lld.%06lld", secs, micros));
}

std::string trans(std::span<const std::uint8_t> data) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

} // namespace RomProbe
