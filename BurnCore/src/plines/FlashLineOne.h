#pragma once
// The line worker: one device line of the registry. Its operations are the
// line's own (FlashOperation: connect, burn, erase, eFuse, memory and the
// rest, run by the command entries as they stand); this class ties them to
// the registry: the busy state and totals (RegistryLine), the image
// lock hooks, the detect mode read from the registry's loaded record, and
// the polled values its managers answer.
#include <cstdint>
#include <optional>
#include <string>

#include "line/FlashOperation.h"
#include "line/LineEnv.h"
#include "RegistryLine.h"

namespace BurnCore {

// RegistryLine comes first: the line's logger name is registered before
// the managers that log under it are made.
class FlashLineOne : public RegistryLine, public FlashOperation {
public:
    FlashLineOne(ProductLine& productLine, std::int64_t lineId, LineEnv env = {});

    // ---- Hooks the line's operations call ------------------------------------
    void ImageLock() override;
    void ImageUnLock() override;
    void LineOpSnap(const std::string& op) override { RegistryLine::LineOpSnap(op); }
    // The registry's loaded record as it stands now (0 before any load), not
    // the running command's copy: a reload takes effect at once.
    std::int64_t GetDetectPara() override;

    // ---- What host threads poll ------------------------------------------------
    std::optional<ImgDldState> GetImgDldState(const ImgPtr& img) const override;
    std::uint64_t GetDLDProcSize() const override { return tDLDMgr.GetDLDProcSize(); }
    std::optional<int> BootDetGetStat() override { return tBootDetMgr.BootDetGetStat(); }
    std::optional<SharedDefs::Bytes> GetATResetRsp() const override { return GetATResetRspStr(); }
    void ResetDldStat() override { FlashOperation::ResetDldStat(); }
    void MarkMoved() override { MarkBoardMoved(); }
};

} // namespace BurnCore
