// Flex file choice by chip id: the choice state of an image record, binding a
// command's copy to the file of a chip id, the guards that the header and body
// operations run first, and the debug check on header reads.
#include <atomic>
#include <stdexcept>

#include "Image/ImageInfo.h"
#include "ImgFiles.h"
#include "ImageLog.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/ErrorCodes.h"

namespace Image {

using SharedDefs::StrFormat;

namespace {

// The only value SetFlxChoiceInfoStatOn stores. ChkFlxChoiceInfoOn throws on any other present
// value.
constexpr const char* kChoiceOn = "choice_on";
constexpr const char* kDbgOn = "DbgOn";

// Off at process start; turned on at most once and never off again.
std::atomic<bool> gDbgGetAttrForFlxChocHook{false};

// substr clamps, so a shorter string comes back whole. Because "flexfile" is 8 characters,
// "flexfile_a" passes the test and "flex" fails it.
std::string First8(const std::string& s) { return s.substr(0, 8); }

} // namespace

namespace detail {
void LogChoiceSyncInvalid() { ImgLog().logError("InitInfoCidChoiceMd choose_path_by_chipid not valid"); }
} // namespace detail

// The acquire load pairs with the acq_rel exchange in SetDbgGetAttrForFlxChocCfg. It reports
// whether any record in the process has switched the hook on.
bool DbgGetAttrForFlxChocHookOn() { return gDbgGetAttrForFlxChocHook.load(std::memory_order_acquire); }

// All choice state is cleared before validation, so a throw leaves the record cleared with the
// choice off. The stat is switched on last, after every field is filled in.
void ImageInfo::InitFlxInfoByChoice(const ChoiceFlxFileInfo& c) {
    ClrFlxAllChoiceInfo();
    if (First8(c.imgtype) != "flexfile")
        throw std::runtime_error(StrFormat("tFlxChoiceInfo.imgtype %s not valid", First8(c.imgtype).c_str()));
    if (c.choose_path_by_chipid == 0)
        throw std::runtime_error(StrFormat("tFlxChoiceInfo.choose_path_by_chipid %d not valid",
                                           static_cast<int>(c.choose_path_by_chipid)));
    // A choice record has no head file, no body file until bound and no
    // signed raw header.
    InitPaths("", "", "", c.imgtype);
    SetBindType(c.bindtype);
    SetBurnAddr(c.burnaddr);
    SetOptStorTypeStr(c.opt_storage_type_str);
    {
        std::lock_guard lk(mtx_);
        choice_universal_data_size_ = c.choice_universal_data_size;
        flx_choice_item_list_ = c.flx_choice_item_list;
        flxchoc_allow_getattr_dbg_ = static_cast<int>(c.flxchoc_allow_getattr_dbg);
    }
    SetDbgGetAttrForFlxChocCfg();
    SetFlxChoiceInfoStatOn();
}

// A missing imgid counts as 0 and is refused. An exception from ChkFlxChoiceInfoOn becomes
// ParameterError. A result of 0 there does not stop the search, so a record with no choice fails
// later on the chip id.
int ImageInfo::BindPathFrFlxChoiceByCid(const SharedDefs::ParaArgs& args, const std::string& chipid_hex_str) {
    std::int64_t imgid = args.imgid.value_or(0);
    if (imgid != FLEXIDENTIFIER) {
        ImgLog().logError(StrFormat("BindPathFrFlxChoiceByCid imgid %d not valid", static_cast<int>(imgid)));
        return SharedDefs::ParameterError;
    }
    try {
        ChkFlxChoiceInfoOn();
    } catch (...) {
        ImgLog().logError(StrFormat("BindPathFrFlxChoiceByCid imgtype(%s), ChkFlxChoiceInfoOn except",
                                 GetImgType().c_str()));
        return SharedDefs::ParameterError;
    }
    // The list and size are copied under the lock and searched outside it, so match points into
    // this local copy.
    FlxChoiceList choices;
    std::uint64_t expected = 0;
    {
        std::lock_guard lk(mtx_);
        choices = flx_choice_item_list_;
        expected = choice_universal_data_size_;
    }
    const std::pair<std::string, std::string>* match = nullptr;
    // The first entry whose chip id string equals the argument exactly, letter case included,
    // wins.
    for (const auto& item : choices) {
        if (item.first == chipid_hex_str) {
            match = &item;
            break;
        }
    }
    if (!match) {
        ImgLog().logError(StrFormat("BindPathFrFlxChoiceByCid chipid %s not match", chipid_hex_str.c_str()));
        return SharedDefs::UnknownImageError;
    }
    const std::string& path = match->second;
    if (!SharedDefs::PathExists(path)) {
        ImgLog().logError(StrFormat("BindPathFrFlxChoiceByCid chipid %s choice path %s not exist",
                                 chipid_hex_str.c_str(), path.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    // An unreadable size counts as 0, so such a file passes only when the expected size is 0. For
    // example, an expected 4096 against a 4000-byte file returns FileCheckErr.
    std::uint64_t size = files::Size(path).value_or(0);
    if (size != expected) {
        ImgLog().logError(StrFormat("BindPathFrFlxChoiceByCid choice path %s", path.c_str()));
        ImgLog().logError(StrFormat("BindPathFrFlxChoiceByCid choice_size %llu, not equal to choice_universal_data_size %llu",
                                 static_cast<unsigned long long>(size), static_cast<unsigned long long>(expected)));
        return SharedDefs::FileCheckErr;
    }
    {
        std::lock_guard lk(mtx_);
        bodypath_ = path;
    }
    SetFlxChoiceBindCid(chipid_hex_str);
    return 0;
}

// Clears the debug setting, stat, size, list and binding. It touches neither the paths nor the
// process-wide hook.
void ImageInfo::ClrFlxAllChoiceInfo() {
    ClrDbgGetAttrForFlxChocCfg();
    {
        std::lock_guard lk(mtx_);
        flx_choice_info_stat_.reset();
        choice_universal_data_size_ = 0;
        flx_choice_item_list_.clear();
    }
    ClrFlxChoiceBindCid();
}

void ImageInfo::ClrFlxChoiceInfoStat() {
    std::lock_guard lk(mtx_);
    flx_choice_info_stat_.reset();
}

void ImageInfo::SetFlxChoiceInfoStatOn() {
    std::lock_guard lk(mtx_);
    flx_choice_info_stat_ = kChoiceOn;
}

int ImageInfo::ChkFlxChocInfoOnNoRaise() const {
    std::lock_guard lk(mtx_);
    return flx_choice_info_stat_ && *flx_choice_info_stat_ == kChoiceOn ? 1 : 0;
}

// There are three outcomes. It returns 1 when the choice is on and the image type begins with
// "flexfile". It returns 0 when no stat is set. It throws when the choice is on with another type,
// or when a stat is present but is not kChoiceOn.
int ImageInfo::ChkFlxChoiceInfoOn() const {
    if (ChkFlxChocInfoOnNoRaise() == 1) {
        std::string head = First8(GetImgType());
        if (head == "flexfile") return 1;
        std::string msg = StrFormat("ChkFlxChoiceInfoOn imgtype %s not valid", head.c_str());
        ImgLog().logError(msg);
        throw std::runtime_error(msg);
    }
    bool none;
    {
        std::lock_guard lk(mtx_);
        none = !flx_choice_info_stat_.has_value();
    }
    if (none) return 0;
    ImgLog().logError("ChkFlxChoiceInfoOn flx_choice_info_stat not valid");
    throw std::runtime_error("ChkFlxChoiceInfoOn flx_choice_info_stat not valid, unexpected");
}

void ImageInfo::ClrFlxChoiceBindCid() {
    std::lock_guard lk(mtx_);
    flx_choice_bind_cid_succ_ = 0;
    flx_choice_binded_chipid_.clear();
}

void ImageInfo::SetFlxChoiceBindCid(const std::string& bind_chipid) {
    std::lock_guard lk(mtx_);
    flx_choice_bind_cid_succ_ = 1;
    flx_choice_binded_chipid_ = bind_chipid;
}

int ImageInfo::ChkFlxChoiceBindCidSuc() const {
    std::lock_guard lk(mtx_);
    return flx_choice_bind_cid_succ_;
}

// Throws only for a record whose choice is on but not yet bound; a record with no choice passes.
void ImageInfo::ChkRaiseFlxChocOnNoBind() const {
    if (ChkFlxChocInfoOnNoRaise() == 1 && ChkFlxChoiceBindCidSuc() == 0) {
        const char* msg = "ChkRaiseFlxChocOnNoBind ChkFlxChoiceBindCidSuc 0";
        ImgLog().logError(msg);
        throw std::runtime_error(msg);
    }
}

// Runs the same test as ChkRaiseFlxChocOnNoBind but only warns, so debug header reads never throw.
void ImageInfo::ChkDbgFlxChocOnNoBind() const {
    if (ChkFlxChocInfoOnNoRaise() == 1 && ChkFlxChoiceBindCidSuc() == 0)
        ImgLog().logWarn("XXXXXXXXXX ChkDbgFlxChocOnNoBind ChkFlxChoiceBindCidSuc 0,XXXXXXXXXX");
}

// Turns the throw into false plus a log line naming what. VerifyImage and CheckPremadeHead then
// return ParameterError.
bool ImageInfo::GuardBound(const char* what) const {
    try {
        ChkRaiseFlxChocOnNoBind();
        return true;
    } catch (...) {
        ImgLog().logError(StrFormat("%s ChkRaiseFlxChocOnNoBind except", what));
        return false;
    }
}

void ImageInfo::ClrDbgGetAttrForFlxChocCfg() {
    std::lock_guard lk(mtx_);
    DbgGetAttrForFlxChocStat_.clear();
    flxchoc_allow_getattr_dbg_ = 0;
}

// The record's own stat becomes DbgOn whenever its allow flag is 1. Only the first such record in
// the process switches the global hook on; later ones just log a warning.
void ImageInfo::SetDbgGetAttrForFlxChocCfg() {
    {
        std::lock_guard lk(mtx_);
        if (flxchoc_allow_getattr_dbg_ != 1) return;
        DbgGetAttrForFlxChocStat_ = kDbgOn;
    }
    bool expected = false;
    // The exchange succeeds only while the hook is false. On failure, expected is overwritten with
    // true.
    if (!gDbgGetAttrForFlxChocHook.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
        ImgLog().logWarn("SetDbgGetAttrForFlxChocCfg previously, just skip");
        return;
    }
    ImgLog().log("############## SetDbgGetAttrForFlxChocCfg valid once ##############");
}

int ImageInfo::ChkDbgGetAttrForFlxChocCfg() const {
    std::lock_guard lk(mtx_);
    return DbgGetAttrForFlxChocStat_ == kDbgOn ? 1 : 0;
}

std::uint64_t ImageInfo::GetFlxChocUniDataSz() const {
    std::lock_guard lk(mtx_);
    return choice_universal_data_size_;
}

FlxChoiceList ImageInfo::GetFlxChoiceItemList() const {
    std::lock_guard lk(mtx_);
    return flx_choice_item_list_;
}

std::string ImageInfo::GetFlxChoiceBindedChipId() const {
    std::lock_guard lk(mtx_);
    return flx_choice_binded_chipid_;
}

// Reacts only to the item "imghd". With the record's debug setting off, it logs that the read is
// ignored; otherwise it logs the read and warns when the choice is on but unbound.
void DbgGetAttrForFlxChocImg(const ImageInfo& self, const std::string& item) {
    if (item != "imghd") return;
    std::string type = self.GetImgType();
    if (self.ChkDbgGetAttrForFlxChocCfg() == 0) {
        ImgLog().logWarn(StrFormat("##DbgGetAttrForFlxChocImg: imgtype %s, ", type.c_str()) + item +
                      " ignore for non cfg ##");
        return;
    }
    ImgLog().logWarn(StrFormat("####DbgGetAttrForFlxChocImg: imgtype %s, ", type.c_str()) + item + " ####");
    self.ChkDbgFlxChocOnNoBind();
}

} // namespace Image
