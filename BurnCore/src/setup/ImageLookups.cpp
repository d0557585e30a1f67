/*
 * Looks up image records by slot index or by image type, either in the set installed in ToolState
 * or in a given set, and adds up download sizes. Each call takes a single snapshot and reads only
 * that snapshot. An out-of-range index or a type not found answers null or no value.
 */
#include "BurnCore/ImageLookups.h"

#include "setup/ToolState.h"
#include "setup/Utilities.h"

namespace BurnCore {

namespace {

// An out-of-range index answers null, just as an empty slot does.
ImgPtr ByIdx(const ImgList& list, std::size_t idx) { return idx < list.size() ? list[idx] : nullptr; }

// Null slots are skipped, and the first record of that type wins when several share it.
std::optional<std::size_t> IdxOfType(const ImgList& list, const std::string& imgtype) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->GetImgType() == imgtype) return i;
    return std::nullopt;
}

ImgPtr ByType(const ImgList& list, const std::string& imgtype) {
    const auto idx = IdxOfType(list, imgtype);
    return idx ? list[*idx] : nullptr;
}

ImageListsPtr Lists() { return ToolState::Instance().Images(); }

void AddSizes(const ImgList& list, SharedDefs::DldInfoClass& tdldinfo) {
    for (const auto& rec : list)
        if (rec) tdldinfo.UpdImgDldSize(rec->GetImgType(), static_cast<std::int64_t>(rec->GetTotalSize()));
}

} // namespace

ImgPtr ImgInfoByIdx(const ImageLists& lists, std::size_t idx) { return ByIdx(lists.imglist, idx); }

// The search order is main, flex, then package flex, so a type found in the main list hides the
// same type in the other two.
ImgPtr GLImgInfoByType(const ImageLists& lists, const std::string& imgtype) {
    if (auto rec = ByType(lists.imglist, imgtype)) return rec;
    if (auto rec = ByType(lists.fleximglist, imgtype)) return rec;
    return ByType(lists.pkgflximglist, imgtype);
}

// Each of these calls takes its own snapshot, so two calls in a row may read different sets if a
// rebuild comes between them.
ImgPtr GetImgInfoByIdx(std::size_t idx) { return ImgInfoByIdx(*Lists(), idx); }
ImgPtr GetFlexImgInfoByIdx(std::size_t idx) { return ByIdx(Lists()->fleximglist, idx); }
ImgPtr GetPkgflxImgInfoByIdx(std::size_t idx) { return ByIdx(Lists()->pkgflximglist, idx); }

ImgPtr GetImgInfoByType(const std::string& imgtype) { return ByType(Lists()->imglist, imgtype); }
ImgPtr GetFlexImgInfoByType(const std::string& imgtype) { return ByType(Lists()->fleximglist, imgtype); }
ImgPtr GetPkgflxImgInfoByType(const std::string& imgtype) { return ByType(Lists()->pkgflximglist, imgtype); }

// One snapshot for all three lists, so a rebuild between them cannot mix sets.
ImgPtr GetGLImgInfoByType(const std::string& imgtype) { return GLImgInfoByType(*Lists(), imgtype); }

// The match is by type, not by identity: the first index holding any record of that type is
// returned.
std::optional<std::size_t> GetIdxByImgInfo(const Image::ImageInfo& imginfo) {
    return IdxOfType(Lists()->imglist, imginfo.GetImgType());
}

std::optional<std::size_t> GetFlexIdxByImgInfo(const Image::ImageInfo& imginfo) {
    return IdxOfType(Lists()->fleximglist, imginfo.GetImgType());
}

// bootld2 is left out only when both conditions hold: bootloader2_support not 1 and bl2skip 1.
// Support 0 with bl2skip 0 still counts it. The answer is always 0.
int GetGlobalImgDldInfo(const SharedDefs::ParaArgs& args, SharedDefs::DldInfoClass& tdldinfo) {
    const auto lists = Lists();
    for (const auto& rec : lists->imglist) {
        if (!rec) continue;
        if (rec->GetImgType() == "bootld2" && args.bootloader2_support != 1 && args.bl2skip == 1) {
            Log().log("GetGlobalImgDldInfo bootld2 not included");
            continue;
        }
        tdldinfo.UpdImgDldSize(rec->GetImgType(), static_cast<std::int64_t>(rec->GetTotalSize()));
    }
    AddSizes(lists->fleximglist, tdldinfo);
    AddSizes(lists->pkgflximglist, tdldinfo);
    return 0;
}

} // namespace BurnCore
