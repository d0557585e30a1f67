// The host's status calls: each forwards to the production line that the
// commands use. No failure leaves them; one that would is logged and answered
// as "nothing to report".
#include "BurnCore/LineStatus.h"

#include <exception>

#include "CallFrame.h"
#include "Startup.h"
#include "ToolState.h"
#include "Utilities.h"

namespace BurnCore {

namespace {

// Every host status call runs through here. It starts the tool if needed, fetches the production
// line and runs the query. Any exception, including one from startup, is logged as "<name>
// except", printed, and turned into the call's fallback.
template <class T, class Query>
T Guarded(const char* name, T fallback, Query&& query) {
    try {
        EnsureStarted();
        // tProductLine, without the global lock: polls never wait for a load.
        const auto productLine = ToolState::Instance().ProductLine();
        return query(*productLine);
    } catch (...) {
        Log().logError(std::string(name) + " except");
        PrintFailure(std::current_exception());
        return fallback;
    }
}

} // namespace

// A failure answers empty, the same as an unknown line, a negative or out-of-range idx, or an
// image with no record.
std::optional<int> GetLineDldStat(std::int64_t lineid, std::int64_t idx) {
    return Guarded("GetLineDldStat", std::optional<int>{},
                   [&](ProductLineApi& pl) { return pl.GetLineDldStat(lineid, idx); });
}

std::optional<int> GetLineDldErrV(std::int64_t lineid, std::int64_t idx) {
    return Guarded("GetLineDldErrV", std::optional<int>{},
                   [&](ProductLineApi& pl) { return pl.GetLineDldErrV(lineid, idx); });
}

// The fallback 0 cannot be told apart from an unknown line or a line that has processed nothing.
std::uint64_t GetDLDProcSize(std::int64_t lineid) {
    return Guarded("GetDLDProcSize", std::uint64_t{0}, [&](ProductLineApi& pl) { return pl.GetLineDldProcSize(lineid); });
}

std::int64_t GetDLDTotalSize(std::int64_t lineid) {
    return Guarded("GetDLDTotalSize", std::int64_t{0}, [&](ProductLineApi& pl) { return pl.GetLineDldTotalSize(lineid); });
}

std::int64_t GetBatchDLDTotalSize(std::int64_t lineid) {
    return Guarded("GetBatchDLDTotalSize", std::int64_t{0},
                   [&](ProductLineApi& pl) { return pl.GetLineBatchDldTotalSize(lineid); });
}

// A failure answers LineExceptError, while an unknown line answers 0 from the production line.
int GetDLDInfo(std::int64_t lineid, SharedDefs::ParaArgs& args) {
    return Guarded("GetDLDInfo", int{SharedDefs::LineExceptError},
                   [&](ProductLineApi& pl) { return pl.GetLineDldInfo(lineid, args); });
}

// A failure answers empty, while the production line answers -1 for an unknown line, so the two
// cases stay apart.
std::optional<int> GetLineDetStat(std::int64_t lineid) {
    return Guarded("GetLineDetStat", std::optional<int>{}, [&](ProductLineApi& pl) { return pl.GetLineDetStat(lineid); });
}

std::optional<std::vector<std::uint8_t>> GetLineATResetRsp(std::int64_t lineid) {
    return Guarded("GetLineATResetRsp", std::optional<std::vector<std::uint8_t>>{},
                   [&](ProductLineApi& pl) { return pl.GetLineATResetRsp(lineid); });
}

} // namespace BurnCore
