// Re-sync marks on the tracked image, processed sizes and the percentage line.
#include <exception>

#include "DldLog.h"
#include "Download/DLDManage.h"

namespace Download {

// Opens a re-sync detection window: the step goes to idle and detection is switched on.
// SetDLDSynDeting then moves it to doing, and EndReSync records a result only while the step is
// doing.
void DLDManage::SetDLDSynDetStepStart() {
    tReSyncInfo.SetSyncDetStep(SyncDetInfo::step_sync_idle);
    tReSyncInfo.SetSyncDetEn();
}

// Closes the window whatever step it had reached: the step goes back to none and detection is
// switched off.
void DLDManage::SetDLDSynDetStepEnd() {
    tReSyncInfo.SetSyncDetStep(SyncDetInfo::step_sync_none);
    tReSyncInfo.SetSyncDetDis();
}

// FindStat gives nothing for an image without a record, and then nothing changes, not even the
// shared step.
void DLDManage::SetDLDSynDeting(const DldImage& imginfo) {
    auto rec = FindStat(imginfo, "SetDLDSynDetingl");
    if (!rec) return;
    // The image is marked as re-syncing with its error cleared, so an error from an earlier
    // attempt does not outlive the new round.
    rec->dldstate = SharedDefs::gdldfailsyning;
    rec->dlderrval = 0;
    Log().logDebug(StrFormat("ImageInfo %s SetDLDSynDeting", rec->imgtype.c_str()));
    tReSyncInfo.SetSyncDetStep(SyncDetInfo::step_sync_doing);
}

// Success and failure share this ending. A result that IsSyncDetMatch rejects against the doing
// step and this image's identity is logged as a warning and dropped, leaving the record untouched.
void DLDManage::EndReSync(const DldImage& imginfo, const char* op, int state, int err) {
    auto rec = FindStat(imginfo, op);
    if (!rec) return;
    if (!tReSyncInfo.IsSyncDetMatch(SyncDetInfo::step_sync_doing, imginfo.Identity())) {
        Log().logWarn(StrFormat("ImageInfo %s %s sync step not match", rec->imgtype.c_str(), op));
        return;
    }
    rec->dldstate = state;
    rec->dlderrval = err;
    // Moving to finish means a second end for the same round no longer matches the doing step, so
    // only the first result is kept.
    tReSyncInfo.SetSyncDetStep(SyncDetInfo::step_sync_finish);
    Log().logDebug(StrFormat("ImageInfo %s %s", rec->imgtype.c_str(), op));
}

void DLDManage::SetDLDSynDetSuc(const DldImage& imginfo) {
    EndReSync(imginfo, "SetDLDSynDetSuc", SharedDefs::gdldfailsynsuc, 0);
}

void DLDManage::SetDLDSynDetFail(const DldImage& imginfo, int err) {
    EndReSync(imginfo, "SetDLDSynDetFail", SharedDefs::gdldfailsynfail, err);
}

void DLDManage::SetDLDProcSize(const DldImage& imginfo, std::uint64_t processize) {
    // An image without a record loses its size without any log line.
    if (auto rec = FindStat(imginfo, "SetDLDProcSize")) rec->processize = processize;
}

// Sums every record's processed size except agentboot's. The log line shows only the last two
// records in table order: with a=10, b=20, c=30 it returns 60 and logs "processize:[b,20][c,30]".
// An empty table returns 0 and logs nothing.
std::uint64_t DLDManage::GetDLDProcSize() const {
    // A snapshot of the table's shape: the records themselves stay live, so
    // sizes written meanwhile are seen, and the walk never meets a table
    // that changes under it.
    std::vector<std::pair<std::string, std::shared_ptr<DLDStat>>> table;
    {
        std::lock_guard<std::mutex> lk(statMu);
        table = DLDStatDict;
    }
    std::uint64_t procsize = 0;
    std::string prevProcImgStr, curProcImgStr;
    for (const auto& [type, rec] : table) {
        if (type == "agentboot") continue;
        const std::uint64_t size = rec->processize;
        procsize += size;
        if (!curProcImgStr.empty()) prevProcImgStr = curProcImgStr;
        curProcImgStr = StrFormat("[%s,%llu]", type.c_str(), static_cast<unsigned long long>(size));
    }
    if (!curProcImgStr.empty()) Log().log("processize:" + prevProcImgStr + curProcImgStr);
    return procsize;
}

// With total 1000 and remainLen 250, prog is 750 and the line reads 75%. A remainLen above total
// clamps prog to 0, and total 0 logs nothing, which avoids a division by zero.
void DLDManage::ShowDldImgPer(const DldImage& imginfo, std::int64_t remainLen) const {
    try {
        imginfo.ChkDbgFlxChocOnNoBind();
        const auto total = static_cast<std::int64_t>(imginfo.GetTotalSize());
        std::int64_t prog = total - remainLen;
        if (prog < 0) prog = 0;
        const std::string bodypath = imginfo.GetBodyPath();
        // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
        // kept.
        const std::string basenm = bodypath.substr(bodypath.find_last_of('/') + 1);
        if (total > 0) {
            Log().log(StrFormat("{%s-percent files transferred   %lld%%}", basenm.c_str(),
                                static_cast<long long>(100 * prog / total)));
            Log().log("");
        }
    } catch (...) {
        // Progress never disturbs the transfer.
    }
}

} // namespace Download
