// The status queries host threads poll while lines work. Each looks its line
// up under the line-list lock and reads it after letting go: what it reads
// sits behind the line's own atomics and locks, and a read that logs (the
// processed size) must not hold up the claims and polls of every other line.
// Lines live as long as the registry, so the line looked up stays valid.
#include <mutex>

#include "front/CallFrame.h"
#include "BurnCore/ImageLookups.h"
#include "ProductLine.h"
#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "SharedDefs/ErrorCodes.h"

namespace BurnCore {

template <class T, class Read>
T ProductLine::OnLine(std::int64_t lineid, T missing, Read&& read) {
    const auto line = FindLineLocked(lineid);
    if (!line) return missing;
    return read(*line);
}

std::shared_ptr<RegistryLine> ProductLine::FindLineLocked(std::int64_t lineid) const {
    std::lock_guard lk(tPLLock);
    return FindLineById(lineid);
}

std::optional<ImgDldState> ProductLine::IndexedState(RegistryLine& line, std::int64_t idx) const {
    if (idx < 0) return std::nullopt;
    // One snapshot of the set: a reload that swaps it meanwhile is not seen.
    const auto lists = ToolState::Instance().Images();
    const auto n = static_cast<std::int64_t>(lists->imglist.size());
    const auto m = static_cast<std::int64_t>(lists->pkgflximglist.size());
    if (idx >= n + m) return std::nullopt;
    const ImgPtr& img = idx < n ? lists->imglist[idx] : lists->pkgflximglist[idx - n];
    if (!img) return std::nullopt;
    return line.GetImgDldState(img);
}

std::optional<int> ProductLine::GetLineDldStat(std::int64_t lineid, std::int64_t idx) {
    return OnLine(lineid, std::optional<int>{}, [&](RegistryLine& line) -> std::optional<int> {
        const auto st = IndexedState(line, idx);
        if (!st) return std::nullopt;
        return st->dldstate;
    });
}

std::optional<int> ProductLine::GetLineDldErrV(std::int64_t lineid, std::int64_t idx) {
    return OnLine(lineid, std::optional<int>{}, [&](RegistryLine& line) -> std::optional<int> {
        const auto st = IndexedState(line, idx);
        if (!st) return std::nullopt;
        return st->dlderrval;
    });
}

std::uint64_t ProductLine::GetLineDldProcSize(std::int64_t lineid) {
    return OnLine(lineid, std::uint64_t{0}, [](RegistryLine& line) { return line.GetDLDProcSize(); });
}

std::int64_t ProductLine::GetLineDldTotalSize(std::int64_t lineid) {
    return OnLine(lineid, std::int64_t{0}, [](RegistryLine& line) { return line.GetTotalSize(); });
}

std::int64_t ProductLine::GetLineBatchDldTotalSize(std::int64_t lineid) {
    return OnLine(lineid, std::int64_t{0}, [](RegistryLine& line) { return line.GetBatchTotalSize(); });
}

int ProductLine::GetLineDldInfo(std::int64_t lineid, SharedDefs::ParaArgs& args) {
    return OnLine(lineid, 0, [&](RegistryLine& line) {
        try {
            return line.GetDldInfo(*Need(args.tdldinfo, "tdldinfo"));
        } catch (...) {
            Log().logError("GetLineDldInfo except");
            PrintFailure(std::current_exception());
            return SharedDefs::LineExceptError;
        }
    });
}

int ProductLine::GetGlbImgDldInfo(SharedDefs::ParaArgs& args) {
    try {
        return GetGlobalImgDldInfo(args, *Need(args.tdldinfo, "tdldinfo"));
    } catch (...) {
        Log().logError("GetGlbImgDldInfo except");
        PrintFailure(std::current_exception());
        return SharedDefs::UnknownExceptError;
    }
}

std::optional<int> ProductLine::GetLineDetStat(std::int64_t lineid) {
    return OnLine(lineid, std::optional<int>{-1}, [](RegistryLine& line) { return line.BootDetGetStat(); });
}

std::optional<SharedDefs::Bytes> ProductLine::GetLineATResetRsp(std::int64_t lineid) {
    const auto line = FindLineLocked(lineid);
    if (!line) {
        std::printf("GetLineATResetRsp fail\n");
        std::fflush(stdout);
        return std::nullopt;
    }
    return line->GetATResetRsp();
}

} // namespace BurnCore
