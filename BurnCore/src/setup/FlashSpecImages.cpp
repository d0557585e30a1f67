/*
 * Checks the AP and CP flash spec lists of a parameter record and places the CP system image
 * record in its fixed slot of the main image list. InitLdFlhSpecImgInfo runs its checks in a fixed
 * order and stops at the first failure: a name in both lists, a burned CP system image listed
 * nowhere, then cp_system in the CP list agreeing with CP flash support. It then places the record
 * for the CP list, refuses an AP list beside a filled slot, and places it for the AP list. Each
 * refusal logs, notes a cause and a hint, and returns ParameterError. CpSystemRoute answers the
 * same routing question without building.
 */
#include "setup/FlashSpecImages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "setup/Utilities.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "StoreKinds/StorKinds.h"

namespace BurnCore {

using SharedDefs::FlashSpecCpSystem;

namespace {

bool Contains(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// fmt is formatted with the error code first and text second, so each format takes 0x%x before any
// %s.
int Refuse(const char* fmt, const char* text = "") {
    Log().logError(SharedDefs::StrFormat(fmt, SharedDefs::ParameterError, text));
    return SharedDefs::ParameterError;
}

// The same, with the cause and what to write for the command's closing line.
int Refuse(const char* fmt, const std::string& cause, const std::string& hint, const char* text = "") {
    SharedDefs::NoteConfigRefusal(cause, hint, SharedDefs::ParameterError);
    return Refuse(fmt, text);
}

// The CP system slot holds a record.
bool CpSlotFilled(const ImgList& imglist) {
    // The size test keeps the index in range for a list shorter than the slot.
    return imglist.size() > imgidx_cp_sys && imglist[imgidx_cp_sys];
}

// Returns 0 and places nothing when no CP system body is configured. sign_rawhd is cleared, so the
// record gets no raw head. resize(imgidx_cp_sys) drops the slot and anything after it, and pads a
// shorter list with nulls, so the push lands exactly in the slot: a list of four entries is cut to
// three, and the record becomes entry 3.
int PlaceCpSystem(SharedDefs::ParaArgs& args, ImgList& imglist, std::string_view storType) {
    if (args.cp_sys_biname.empty()) return 0;
    args.sign_rawhd.clear();
    args.headpath = args.cp_syshead_biname;
    args.bodypath = args.cp_sys_biname;
    auto rec = std::make_shared<Image::ImageInfo>();
    rec->InitInfo(args, std::string(FlashSpecCpSystem));
    rec->SetBindType(std::string(FlashSpecCpSystem));
    rec->SetBurnAddr(static_cast<std::uint32_t>(args.cp_sysburnaddr.value_or(0)));
    rec->SetOptStorTypeStr(std::string(storType));
    // The slot is fixed: a build places at most one CP system record there.
    imglist.resize(imgidx_cp_sys);
    imglist.push_back(std::move(rec));
    return 0;
}

} // namespace

// The pointer points into args' own AP list. The AP list's order decides which name is reported:
// with AP {"a","b"} and CP {"b","a"}, "a" is returned.
const std::string* FlashSpecTwice(const SharedDefs::ParaArgs& args) {
    for (const auto& text : args.ap_flash_spec_images)
        if (Contains(args.cp_flash_spec_images, text)) return &text;
    return nullptr;
}

bool CpSystemListed(const SharedDefs::ParaArgs& args) {
    return Contains(args.ap_flash_spec_images, FlashSpecCpSystem) ||
           Contains(args.cp_flash_spec_images, FlashSpecCpSystem);
}

// A name listed twice counts as not listed.
bool CpSystemListedOnce(const std::vector<std::string>& list) {
    return std::count(list.begin(), list.end(), FlashSpecCpSystem) == 1;
}

// CP flash wins when it is supported and the CP list holds cp_system once. With CP {"cp_system"}
// and AP {"cp_system","cp_system"} the answer is Cp; without CP flash support it is None, because
// the AP list holds it twice.
CpSystemFlash CpSystemRoute(const SharedDefs::ParaArgs& args) {
    if (StoreKinds::CheckOptStorCpFlashSup(args) == 1 && CpSystemListedOnce(args.cp_flash_spec_images))
        return CpSystemFlash::Cp;
    if (CpSystemListedOnce(args.ap_flash_spec_images)) return CpSystemFlash::Ap;
    return CpSystemFlash::None;
}

int InitLdCPSpecImgInfo(SharedDefs::ParaArgs& args, ImgList& imglist) {
    return PlaceCpSystem(args, imglist, SharedDefs::StorTpStrCp);
}

int InitLdAPSpecImgInfo(SharedDefs::ParaArgs& args, ImgList& imglist) {
    return PlaceCpSystem(args, imglist, SharedDefs::StorTpStrAp);
}

// After the resize, the slot is the last entry, so any entries after it from earlier are dropped.
int InitLdFlhSpecImgInfo(SharedDefs::ParaArgs& args, ImgList& imglist) {
    const auto& ap = args.ap_flash_spec_images;
    const auto& cp = args.cp_flash_spec_images;
    // The CP system slot exists from here on, empty until a step fills it.
    imglist.resize(imgidx_cp_sys + 1);

    if (const std::string* twice = FlashSpecTwice(args))
        return Refuse("InitLdFlhSpecImgInfo failed(0x%x), AP/CP FLASH spec %s twice",
                      "[storage_cfg] lists " + *twice + " in both ap_flash_spec_images and cp_flash_spec_images",
                      "list " + *twice + " in one of them", twice->c_str());
    // cp_sysskip 0 means the CP system image is burned, so it must be routed somewhere.
    if (args.cp_sysskip == 0 && !CpSystemListed(args))
        return Refuse("InitLdFlhSpecImgInfo failed(0x%x), AP/CP FLASH spec cp_system not exist ",
                      "the CP system image is burned (cp_sysloadskip under [cp_system] is not 1), and [storage_cfg] "
                      "lists cp_system in neither ap_flash_spec_images nor cp_flash_spec_images",
                      "add cp_system to [storage_cfg] ap_flash_spec_images, or to cp_flash_spec_images with cp_flash "
                      "in opt_storage_list; or set cp_sysloadskip = 1 under [cp_system]");
    // With CP flash supported, cp_system must be in the CP list; without it, the CP list must not
    // name it.
    if (StoreKinds::CheckOptStorCpFlashSup(args) == 1) {
        if (!Contains(cp, FlashSpecCpSystem))
            return Refuse("InitLdFlhSpecImgInfo failed(0x%x), cp_flash sup, cp_flash_spec_images not inc cp_system",
                          "[storage_cfg] opt_storage_list has cp_flash, and cp_flash_spec_images lacks cp_system",
                          "add cp_system to [storage_cfg] cp_flash_spec_images");
    } else if (Contains(cp, FlashSpecCpSystem)) {
        return Refuse("InitLdFlhSpecImgInfo failed(0x%x), cp_flash not sup, but cp_flash_spec_images inc cp_system",
                      "[storage_cfg] cp_flash_spec_images lists cp_system, and opt_storage_list has no cp_flash",
                      "add cp_flash to [storage_cfg] opt_storage_list, or list cp_system in ap_flash_spec_images "
                      "instead");
    }

    // The placing always answers 0, so its result is not checked.
    if (!cp.empty()) {
        Log().logDebug("InitLdCPSpecImgInfo");
        InitLdCPSpecImgInfo(args, imglist);
    }
    // The record placed just above stays in the slot on this refusal. Names are quoted and joined
    // by spaces: AP {"a","b"} gives "a" "b" in the cause.
    if (!ap.empty() && CpSlotFilled(imglist)) {
        std::string listed;
        for (const std::string& name : ap) listed += (listed.empty() ? "\"" : " \"") + name + "\"";
        return Refuse("InitLdFlhSpecImgInfo failed(0x%x), cp_system loaded already",
                      "[storage_cfg] cp_flash_spec_images places cp_system in the CP flash, and "
                      "ap_flash_spec_images lists " + listed + " beside it",
                      "leave [storage_cfg] ap_flash_spec_images empty while cp_flash_spec_images lists cp_system");
    }
    // Reached only while the slot is empty, so the AP placing never replaces a CP record.
    if (!ap.empty()) {
        Log().logDebug("InitLdAPSpecImgInfo ");
        InitLdAPSpecImgInfo(args, imglist);
    }
    return 0;
}

} // namespace BurnCore
