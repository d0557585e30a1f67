/*
 * Keeps one line's logger name, its busy flag and its download totals. Each change of the flag is
 * logged with the calling thread's id. UpdateDldSnap and GetDldInfo both read the production
 * line's current record and ToolState's current image set through DldTotals, so both follow the
 * latest successful reload.
 */
#include "RegistryLine.h"

#include "DldTotals.h"
#include "ProductLine.h"
#include "setup/ToolState.h"
#include "front/TopThreadMsg.h"
#include "Journal/LogMgr.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

namespace {

// Line id 7 gets the logger "Thread7".
std::string LineLogName(std::int64_t lineId) { return "Thread" + std::to_string(lineId); }

Journal::CModLog& LineLog(const std::string& name) { return Journal::LogMgr::Instance().ModLog(name); }

} // namespace

// The logger is registered in the constructor, so it exists before anything of the line logs under
// LogName.
RegistryLine::RegistryLine(ProductLine& productLine, std::int64_t lineId)
    : tProductLine(productLine), LineId(lineId), LogName(LineLogName(lineId)) {
    Journal::LogMgr::Instance().AddMod(LogName);
}

// The caller holds tPLLock. The log line comes first, then the flag turns busy.
void RegistryLine::SetStatStart() {
    LineLog(LogName).log(SharedDefs::StrFormat("ProcessStart[%lu]", CallingThreadId()));
    Stat = StatTypeStart;
}

void RegistryLine::SetStatEnd() {
    LineLog(LogName).log(SharedDefs::StrFormat("ProcessEnd[%lu]", CallingThreadId()));
    Stat = StatTypeEnd;
}

std::int64_t RegistryLine::UpdateDldSnap(const std::string& cmd) {
    const auto args = tProductLine.args();
    // Without a record, TotalSize drops to 0 and BatchTotalSize keeps its last value.
    if (!args) {
        TotalSize = 0;
        LineLog(LogName).logError("UpdateDLDSnap fail, config para not exist");
        return 0;
    }
    // Both totals are stored only once every sum is complete.
    const DldSums sums = SumDldSizes(*args, *ToolState::Instance().Images());
    const std::int64_t total = CmdTotal(sums, cmd);
    BatchTotalSize = BatchTotal(sums);
    TotalSize = total;
    return total;
}

// Without a record, tdldinfo is left untouched and the answer is ParameterError.
int RegistryLine::GetDldInfo(SharedDefs::DldInfoClass& tdldinfo) {
    const auto args = tProductLine.args();
    if (!args) {
        LineLog(LogName).logError("GetDldInfo fail, config para not exist");
        return SharedDefs::ParameterError;
    }
    AddDldSizes(*args, *ToolState::Instance().Images(), tdldinfo);
    return 0;
}

} // namespace BurnCore
