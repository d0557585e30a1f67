// The registry and its claim protocol.
#include "ProductLine.h"

#include <stdexcept>

#include "front/PackageRun.h"
#include "setup/ToolState.h"
#include "front/TopThreadMsg.h"
#include "setup/Utilities.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

using SharedDefs::StrFormat;

// Logs "init" under the module's logger as soon as the registry is made.
ProductLine::ProductLine(LineMaker maker_) : ModName(BurnCore::ModName), maker(std::move(maker_)) {
    Journal::LogMgr::Instance().ModLog(ModName).log("init");
}

// Each call reads ToolState's current record, so two calls can see different records across a
// reload.
std::shared_ptr<const SharedDefs::ParaArgs> ProductLine::args() const {
    return ToolState::Instance().LoadedArgs();
}

// A linear search over FlashLineList; the caller holds tPLLock.
int ProductLine::IsLineExist(std::int64_t LineId) const { return FindLineById(LineId) ? 1 : 0; }

// A duplicate id fails with CreateLineFailError, and so does a maker that returns null; in both
// cases nothing is added. Lines are appended, so the list keeps creation order.
int ProductLine::CreateOneLine(std::int64_t LineId) {
    if (IsLineExist(LineId)) return SharedDefs::CreateLineFailError;
    auto line = maker(*this, LineId);
    if (!line) return SharedDefs::CreateLineFailError;
    FlashLineList.push_back(std::move(line));
    return 0;
}

std::shared_ptr<RegistryLine> ProductLine::FindLineById(std::int64_t LineId) const {
    for (const auto& line : FlashLineList)
        if (line->GetLineId() == LineId) return line;
    return nullptr;
}

void ProductLine::ImageLock() { ToolState::Instance().ImgLock().lock(); }
void ProductLine::ImageUnLock() { ToolState::Instance().ImgLock().unlock(); }

// Get-or-create under tPLLock; the answer is null only when creating the line failed.
std::shared_ptr<FlashLineApi> ProductLine::GetLineById(std::int64_t LineId) {
    std::lock_guard lk(tPLLock);
    if (!IsLineExist(LineId) && CreateOneLine(LineId) != 0) return nullptr;
    return FindLineById(LineId);
}

namespace {

// The registry's own worker behind the front end's view of a line.
RegistryLine& OwnLine(FlashLineApi& tLine) {
    // The cast refuses a FlashLineApi that is not a RegistryLine. The thrown logic_error is caught
    // by TryLockLine and UnLockLine and answered with LineBusyError.
    auto* line = dynamic_cast<RegistryLine*>(&tLine);
    if (!line) throw std::logic_error("not a line of the production line");
    return *line;
}

} // namespace

int ProductLine::TryLockLineFunc(RegistryLine& tLine) {
    const TopThreadMsg msg(ModName, tLine.GetLineId());
    std::lock_guard lk(tPLLock);
    // While Stat is 0 no line should be busy. Each busy line found is logged, and the claim is
    // refused.
    if (Stat == 0) {
        // Busy lines while the flag says idle: the bookkeeping is broken, so
        // no claim is safe until they are released.
        bool anyBusy = false;
        for (const auto& line : FlashLineList) {
            if (!IsLineBusy(*line)) continue;
            anyBusy = true;
            TopThreadMsg(ModName, line->GetLineId()).logError("TryLockLine, thread stat not sync");
        }
        if (anyBusy) return SharedDefs::LineBusyError;
    }
    // A busy line is refused at once; nothing here waits.
    if (IsLineBusy(tLine)) {
        msg.logError("TryLockLine, thread stat busy");
        return SharedDefs::LineBusyError;
    }
    // The flag and the line's start state are set together under tPLLock. ResetDldStat and
    // GetBusyLineSet therefore never see one without the other.
    Stat = 1;
    SetLineStart(tLine);
    return 0;
}

// Nothing checks that the line was claimed. A release while Stat is already 0 is only logged, and
// the line is still set to its end state.
void ProductLine::UnLockLineFunc(RegistryLine& tLine) {
    std::lock_guard lk(tPLLock);
    if (Stat == 0) TopThreadMsg(ModName, tLine.GetLineId()).logError("UnLockLine, thread stat not sync");
    SetLineEnd(tLine);
    bool anyBusy = false;
    // Stat returns to 0 only once no line is busy. With A and B claimed, releasing A keeps Stat at
    // 1, and releasing B then sets it to 0.
    for (const auto& line : FlashLineList) anyBusy = IsLineBusy(*line) || anyBusy;
    if (!anyBusy) Stat = 0;
}

// Any failure reads to the caller as a refused claim.
int ProductLine::TryLockLine(FlashLineApi& tLine) {
    try {
        return TryLockLineFunc(OwnLine(tLine));
    } catch (...) {
        Log().logError(StrFormat("TryLockLine except %lld", static_cast<long long>(tLine.GetLineId())));
        return SharedDefs::LineBusyError;
    }
}

// Returns 0 on success, and LineBusyError only when the release itself threw.
int ProductLine::UnLockLine(FlashLineApi& tLine) {
    try {
        UnLockLineFunc(OwnLine(tLine));
        return 0;
    } catch (...) {
        Log().logError(StrFormat("UnLockLine except %lld", static_cast<long long>(tLine.GetLineId())));
        return SharedDefs::LineBusyError;
    }
}

int ProductLine::GetPLStat() {
    std::lock_guard lk(tPLLock);
    return Stat;
}

// The package commands need no line: they run on the one package controller.
int ProductLine::Pkg2Img(SharedDefs::ParaArgs& args) { return PackagePkg2Img(args); }
int ProductLine::ChkPkgImg(SharedDefs::ParaArgs& args) { return PackageChkPkgImg(args); }

// Returns copies of the shared pointers, so the caller can walk the lines after the lock is let
// go.
std::vector<std::shared_ptr<RegistryLine>> ProductLine::Lines() const {
    std::lock_guard lk(tPLLock);
    return FlashLineList;
}

int ProductLine::StatForTests() const {
    std::lock_guard lk(tPLLock);
    return Stat;
}

} // namespace BurnCore
