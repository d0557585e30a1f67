// The manager's state: last error, parameters, remap state, vague
// establishment and the status table with its setters.
#include <algorithm>

#include "DldLog.h"
#include "Download/DLDManage.h"
#include "SharedDefs/TransPara.h"

namespace Download {

// The module name comes from the parent line. The parent and the clock are held by reference and
// must outlive the manager.
DLDManage::DLDManage(DldLine& parent, SharedDefs::Clock& clock)
    : ModName(parent.ModName()), tLineParent(parent), clock(clock) {}

Journal::CModLog& DLDManage::Log() const { return ModLogOf(ModName); }

// Only a nonzero error is logged; zero clears the last error silently.
void DLDManage::SetLastError(int err) {
    last_err = err;
    if (err != 0) Log().log(StrFormat("SetLastError %d ", err));
}

int DLDManage::GetLastError() const {
    const int err = last_err;
    if (err != 0) Log().log(StrFormat("GetLastError %d ", err));
    return err;
}

// Replaces all parameters on every call. Both append lists are cleared first, so they stay empty
// when tTransPara is absent. DldRemapFlag is reset each time, so an earlier remap address stops
// applying unless remap_dld_addr is nonzero again.
void DLDManage::SetDLDPara(const SharedDefs::ParaArgs& args) {
    max_preamble_cnt = args.max_preamble_cnt;
    rom_version_int = static_cast<std::uint64_t>(args.rom_version_int);
    Log().logDebug(StrFormat("SetDLDPara rom_version_int %llx ", static_cast<unsigned long long>(rom_version_int)));
    bl1ro_version_int = static_cast<std::uint64_t>(args.bl1ro_version_int);
    Log().logDebug(
        StrFormat("SetDLDPara bl1ro_version_int %llx ", static_cast<unsigned long long>(bl1ro_version_int)));
    rom_version_int_append_list.clear();
    bl1ro_version_int_append_list.clear();
    if (args.tTransPara) {
        const auto& asso = args.tTransPara->GetAssoPara();
        rom_version_int_append_list.assign(asso.GetRomVerIntApendList().begin(), asso.GetRomVerIntApendList().end());
        bl1ro_version_int_append_list.assign(asso.GetBl1RoVerIntApendList().begin(),
                                             asso.GetBl1RoVerIntApendList().end());
    }
    DldRemapFlag = 0;
    if (args.remap_dld_addr != 0) {
        DldRemapAddr = static_cast<std::uint32_t>(args.remap_dld_addr);
        DldRemapFlag = 1;
        Log().logDebug(StrFormat("DldRemapAddr 0x%08x", DldRemapAddr));
    }
}

// Ignored while remap is off, which leaves the previous DldRemapStat in place.
void DLDManage::SetDLDRemapStat(int stat) {
    if (DldRemapFlag == 0) return;
    DldRemapStat = stat;
    Log().log(StrFormat("SetDLDRemapStat 0x%08x", stat));
}

int DLDManage::GetDLDRemapStat() const {
    Log().log(StrFormat("GetDLDRemapStat 0x%08x", DldRemapStat));
    return DldRemapStat;
}

// Vague establishment is on only for detect values 1 and 2; any other value gives 0.
void DLDManage::UpdateBootVagEstPara() {
    const int detect = tLineParent.GetDetectPara();
    BootVagEst = detect == 1 || detect == 2 ? 1 : 0;
}

// ---- Status table ------------------------------------------------------------

void DLDManage::DLDStatReset() {
    // Clears the table. Records that callers still hold through shared pointers stay alive.
    std::lock_guard<std::mutex> lk(statMu);
    DLDStatDict.clear();
}

// The record is built outside the lock. An existing entry of the same image type is replaced in
// place, keeping its position; otherwise a new entry is appended. If sync detection is waiting at
// idle for any image, this image becomes the detection target and the step moves to doing.
void DLDManage::DLDStatInit(const DldImage& imginfo) {
    auto rec = std::make_shared<DLDStat>(imginfo);
    {
        std::lock_guard<std::mutex> lk(statMu);
        auto it = std::ranges::find(DLDStatDict, rec->imgtype, &decltype(DLDStatDict)::value_type::first);
        if (it != DLDStatDict.end())
            it->second = std::move(rec);
        else
            DLDStatDict.emplace_back(imginfo.ImgType(), std::move(rec));
    }
    if (tReSyncInfo.IsSyncDetMatch(SyncDetInfo::step_sync_idle, nullptr)) {
        tReSyncInfo.SetSyncDetImg(imginfo.Identity());
        tReSyncInfo.SetSyncDetStep(SyncDetInfo::step_sync_doing);
    }
}

// Returns a pointer to const that stays valid after a reset or a replacement. It returns null,
// without logging, when no entry matches.
std::shared_ptr<const DLDStat> DLDManage::GetDLDStat(const DldImage& imginfo) const {
    const std::string type = imginfo.ImgType();
    std::lock_guard<std::mutex> lk(statMu);
    for (const auto& [key, rec] : DLDStatDict)
        if (key == type) return rec;
    return nullptr;
}

// Does the same lookup as GetDLDStat, but logs the mismatch with the operation's name after
// releasing the lock.
std::shared_ptr<DLDStat> DLDManage::FindStat(const DldImage& imginfo, const char* op) const {
    const std::string type = imginfo.ImgType();
    {
        std::lock_guard<std::mutex> lk(statMu);
        for (const auto& [key, rec] : DLDStatDict)
            if (key == type) return rec;
    }
    Log().logError(StrFormat("ImageInfo %s mismatch when %s ", type.c_str(), op));
    return nullptr;
}

namespace {
// The state first, then the error value: a reader polling in between sees the
// new state beside the old error value, never an error without its state.
void Mark(DLDStat& rec, int state, int err) {
    rec.dldstate = state;
    rec.dlderrval = err;
}
} // namespace

void DLDManage::SetDLDStart(const DldImage& imginfo) {
    if (auto rec = FindStat(imginfo, "SetDLDStart")) Mark(*rec, SharedDefs::gdldstart, 0);
}

void DLDManage::SetDLDSuccess(const DldImage& imginfo) {
    if (auto rec = FindStat(imginfo, "SetDLDSuccess")) Mark(*rec, SharedDefs::gdldsuccess, 0);
}

// While sync detection is in progress for this image, a failure is handed to SetDLDSynDeting, and
// the record is neither marked failed nor given the error value.
void DLDManage::SetDLDFail(const DldImage& imginfo, int err) {
    auto rec = FindStat(imginfo, "SetDLDFail");
    if (!rec) return;
    if (tReSyncInfo.IsSyncDetMatch(SyncDetInfo::step_sync_doing, imginfo.Identity())) {
        SetDLDSynDeting(imginfo);
        return;
    }
    Mark(*rec, SharedDefs::gdldfail, err);
    Log().logDebug(StrFormat("ImageInfo %s SetDLDFail", rec->imgtype.c_str()));
}

void DLDManage::SetDLDSkip(const DldImage& imginfo) {
    if (auto rec = FindStat(imginfo, "SetDLDSkip")) Mark(*rec, SharedDefs::gdldskip, 0);
}

void DLDManage::SetDLDIdle(const DldImage& imginfo) {
    if (auto rec = FindStat(imginfo, "SetDLDIdle")) Mark(*rec, SharedDefs::gdldidle, 0);
}

// Sets the state alone and leaves dlderrval as it was.
void DLDManage::SetDLDState(const DldImage& imginfo, int stat) {
    if (auto rec = FindStat(imginfo, "SetDLDState")) rec->dldstate = stat;
}

} // namespace Download
