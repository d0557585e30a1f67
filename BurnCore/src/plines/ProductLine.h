#pragma once
// The registry of device lines: one line per id, made on first use and kept
// for the life of the process, with the non-waiting claim protocol (a busy
// line is refused at once with LineBusyError), the registry-wide busy flag
// that configuration reloads consult, the download-state resets and the
// status queries host threads poll while lines work.
//
// Locks: the global lock (ToolState) before the line-list lock; the image
// lock is taken only by a line holding a claim, never under the line-list
// lock. The line-list lock is held for bookkeeping alone: no port work and no
// other lock under it; the status queries only look their line up under it.
//
// The registry's parameter record is the last one whose load succeeded (a
// failed load never becomes it) and, like the image set, an immutable
// snapshot: a reload swaps in a new one and what a line still reads stays.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "setup/LineApi.h"
#include "RegistryLine.h"
#include "BurnCore/LineStatus.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

class ProductLine : public ProductLineApi {
public:
    // Makes the worker of a new line id.
    using LineMaker = std::function<std::shared_ptr<RegistryLine>(ProductLine&, std::int64_t)>;

    // The process's registry, whose lines are FlashLineOne workers; made on
    // the first call.
    static const std::shared_ptr<ProductLine>& Instance();

    // A registry of its own (tests).
    explicit ProductLine(LineMaker maker);
    ProductLine(const ProductLine&) = delete;
    ProductLine& operator=(const ProductLine&) = delete;

    // The loaded parameter record (null before the first successful load)
    // and the image set, as they stand at the call.
    std::shared_ptr<const SharedDefs::ParaArgs> args() const;

    // ---- Bookkeeping (the caller holds the line-list lock) ------------------
    int IsLineExist(std::int64_t LineId) const;
    int CreateOneLine(std::int64_t LineId);
    std::shared_ptr<RegistryLine> FindLineById(std::int64_t LineId) const;
    void SetLineStart(RegistryLine& tLine) { tLine.SetStatStart(); }
    void SetLineEnd(RegistryLine& tLine) { tLine.SetStatEnd(); }
    int GetLineStat(const RegistryLine& tLine) const { return tLine.GetStat(); }
    bool IsLineBusy(const RegistryLine& tLine) const { return tLine.IsBusy(); }

    // ---- Locks ----------------------------------------------------------------
    void ImageLock();
    void ImageUnLock();

    // ---- Claim protocol -------------------------------------------------------
    std::shared_ptr<FlashLineApi> GetLineById(std::int64_t LineId) override;
    int TryLockLine(FlashLineApi& tLine) override;
    int UnLockLine(FlashLineApi& tLine) override;
    int GetPLStat() override;

    // ---- Reloads --------------------------------------------------------------
    void ResetDldStat() override;
    void ResetDldStatIdleLines() override;
    void MarkLinesMoved(const std::set<std::int64_t>& lineids) override;
    std::set<std::int64_t> GetBusyLineSet() override;

    // ---- Status queries: never create, claim or wait for a line --------------
    // idx runs through the main list, then the package flex list.
    std::optional<int> GetLineDldStat(std::int64_t lineid, std::int64_t idx) override;
    std::optional<int> GetLineDldErrV(std::int64_t lineid, std::int64_t idx) override;
    std::uint64_t GetLineDldProcSize(std::int64_t lineid) override;
    std::int64_t GetLineDldTotalSize(std::int64_t lineid) override;
    std::int64_t GetLineBatchDldTotalSize(std::int64_t lineid) override;
    int GetLineDldInfo(std::int64_t lineid, SharedDefs::ParaArgs& args) override;
    int GetGlbImgDldInfo(SharedDefs::ParaArgs& args) override;
    // -1 when the line does not exist.
    std::optional<int> GetLineDetStat(std::int64_t lineid) override;
    std::optional<SharedDefs::Bytes> GetLineATResetRsp(std::int64_t lineid) override;

    // ---- Package commands (the caller holds the global lock) ------------------
    int Pkg2Img(SharedDefs::ParaArgs& args) override;
    int ChkPkgImg(SharedDefs::ParaArgs& args) override;

    // Tests: the workers in creation order, and the registry's flag.
    std::vector<std::shared_ptr<RegistryLine>> Lines() const;
    int StatForTests() const;

private:
    int TryLockLineFunc(RegistryLine& tLine);
    void UnLockLineFunc(RegistryLine& tLine);
    // The line of the id, looked up under the line-list lock; null when none.
    std::shared_ptr<RegistryLine> FindLineLocked(std::int64_t lineid) const;
    // Runs read on the line looked up, outside the line-list lock, or answers
    // missing.
    template <class T, class Read>
    T OnLine(std::int64_t lineid, T missing, Read&& read);
    std::optional<ImgDldState> IndexedState(RegistryLine& line, std::int64_t idx) const;

    const std::string ModName;
    LineMaker maker;
    mutable std::mutex tPLLock;
    std::vector<std::shared_ptr<RegistryLine>> FlashLineList;
    int Stat = 0;
};

} // namespace BurnCore
