#pragma once
// The per-image download status record, and the re-sync detection record
// that follows one image through a connect step.
#include <atomic>
#include <cstdint>
#include <string>

#include "Download/DldSeams.h"
#include "SharedDefs/Constants.h"

namespace Download {

// Written by the line's thread and read by host threads while it works: the
// three changing fields are atomics. A setter writes the state before the
// error value, so a reader may for a moment see the new state beside the old
// error value.
class DLDStat {
public:
    explicit DLDStat(const DldImage& imginfo)
        : imgtype(imginfo.ImgType()), imgid(imginfo.Identity()),
          bodysize(imginfo.GetBodySize()), size(imginfo.GetSize()) {}

    const std::string imgtype;
    const void* const imgid; // identity of the image record, never dereferenced
    std::atomic<int> dldstate{SharedDefs::gdldidle};
    std::atomic<int> dlderrval{0};
    std::atomic<std::uint64_t> processize{0};
    const std::uint64_t bodysize; // copies taken when the record is made
    const std::uint64_t size;
};

// Used by the line's thread only.
class SyncDetInfo {
public:
    static constexpr int step_sync_none = 0;
    static constexpr int step_sync_idle = 1;
    static constexpr int step_sync_doing = 2;
    static constexpr int step_sync_finish = 3;

    void SetSyncDetImg(const void* imginfo) { SyncDetImg = imginfo; }
    int SetSyncDetStep(int step) { SynDetStep = step; return 0; }
    int SetSyncDetEn() { SynDetEn = 1; return 0; }
    int SetSyncDetDis() { SynDetEn = 0; return 0; }
    // 1 when enabled at this step and, when an image is given, tracking that
    // very record; nullptr compares no image.
    int IsSyncDetMatch(int step, const void* imginfo) const;

    const void* SyncDetImg = nullptr;
    int SynDetEn = 0;
    int SynDetStep = step_sync_idle;
};

} // namespace Download
