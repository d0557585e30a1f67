#pragma once
// One line as the production line keeps it: its id and logger name, the busy
// state that only the claim protocol changes, the download totals of its
// current or last burn, and what host threads poll while it works.
//
// The busy state is read and written under the production line's line-list
// lock. The totals are written by the line's own thread without that lock and
// read by host threads without it too: each is one atomic, read whole. The line
// worker (FlashLineOne) supplies the reads that its managers answer.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "setup/ImageSet.h"
#include "setup/LineApi.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

class ProductLine;

// One image's download record on a line, as a poll sees it.
struct ImgDldState {
    int dldstate = 0;
    int dlderrval = 0;
};

// FlashLineApi is a virtual base: the line worker takes its device operations
// from FlashOperation and its id from here.
class RegistryLine : public virtual FlashLineApi {
public:
    // Registers the logger "Thread<LineId>" so that it exists before any
    // manager of the line logs under it.
    RegistryLine(ProductLine& productLine, std::int64_t lineId);

    std::int64_t GetLineId() const override { return LineId; }
    const std::string& LineModName() const { return LogName; }

    // ---- Busy state (the line-list lock is held) ----------------------------
    void SetStatStart();
    void SetStatEnd();
    int GetStat() const { return Stat; }
    bool IsBusy() const { return Stat == StatTypeStart; }

    // ---- Download totals ----------------------------------------------------
    // Recomputes both totals from the production line's loaded record and the
    // current image set; returns the command's total. Without a loaded record
    // the command's total becomes 0 and the batch total stays.
    std::int64_t UpdateDldSnap(const std::string& cmd);
    // What the burn operations call when a burn starts.
    void LineOpSnap(const std::string& op) { (void)UpdateDldSnap(op); }
    std::int64_t GetTotalSize() const { return TotalSize; }
    std::int64_t GetBatchTotalSize() const { return BatchTotalSize; }
    // Adds the size of every image a burn of the configured set sends;
    // ParameterError (record untouched) before the first successful load.
    int GetDldInfo(SharedDefs::DldInfoClass& tdldinfo);

    // ---- What host threads poll (answered by the line's managers) -----------
    // The line's record kept under the image's type, or none.
    virtual std::optional<ImgDldState> GetImgDldState(const ImgPtr& img) const = 0;
    // Bytes processed over every image but the agent image.
    virtual std::uint64_t GetDLDProcSize() const = 0;
    // The oldest queued detection status, or none; never waits.
    virtual std::optional<int> BootDetGetStat() = 0;
    // The reply to the last AT-command reset, or none.
    virtual std::optional<SharedDefs::Bytes> GetATResetRsp() const = 0;
    // Drops every per-image download record of the line.
    virtual void ResetDldStat() = 0;
    // A reload gave the line other ports; any thread (see
    // ProductLineApi::MarkLinesMoved).
    virtual void MarkMoved() = 0;

protected:
    ProductLine& tProductLine;

private:
    const std::int64_t LineId;
    const std::string LogName; // "Thread<LineId>"
    static constexpr int StatTypeEnd = 0;
    static constexpr int StatTypeStart = 1;
    std::atomic<int> Stat{StatTypeEnd};
    std::atomic<std::int64_t> TotalSize{0};
    std::atomic<std::int64_t> BatchTotalSize{0};
};

} // namespace BurnCore
