/*
 * Decides which images of an image set a burn counts, and adds up their sizes. ForCounted walks
 * the main list, then the flex list, then the package flex list, each in list order, and skips
 * null entries. It hands each counted image to a visitor together with a pointer to the DldSums
 * group it belongs to. SumDldSizes adds each size into that group. AddDldSizes ignores the group
 * and records each size under the image's type, so both count exactly the same images.
 */
#include "DldTotals.h"

#include "StoreKinds/StorKinds.h"

namespace BurnCore {

// Types are compared as exact text, and any type not named here counts. A skip flag skips only
// when it equals 1, so blskip 2 still counts the bootloader. cp_system is dropped only when the CP
// flash check returns 1 and cp_sysskip is 1.
bool MainImageCounted(const Image::ImageInfo& img, const SharedDefs::ParaArgs& args) {
    const std::string type = img.GetImgType();
    if (type == "agentboot") return false;
    if (type == "bootloader") return args.blskip != 1;
    if (type == "bootld2") return args.bl2skip != 1;
    if (type == "system") return args.sysskip != 1;
    if (type == "cp_system") return !(StoreKinds::CheckOptStorCpFlashSup(args) == 1 && args.cp_sysskip == 1);
    return true;
}

namespace {

std::int64_t Size(const Image::ImageInfo& img) { return static_cast<std::int64_t>(img.GetTotalSize()); }

template <class Visit>
void ForCounted(const SharedDefs::ParaArgs& args, const ImageLists& lists, Visit&& visit) {
    for (const auto& img : lists.imglist)
        if (img && MainImageCounted(*img, args)) visit(*img, &DldSums::main);
    for (const auto& img : lists.fleximglist)
        if (img) visit(*img, &DldSums::flex);
    for (const auto& img : lists.pkgflximglist)
        if (img) visit(*img, &DldSums::pkgflex);
}

} // namespace

DldSums SumDldSizes(const SharedDefs::ParaArgs& args, const ImageLists& lists) {
    DldSums sums;
    ForCounted(args, lists, [&](const Image::ImageInfo& img, std::int64_t DldSums::*part) { sums.*part += Size(img); });
    return sums;
}

// Example: main 100, flex 20, pkgflex 5 gives 120 for "burnone" and 100 for any other command.
// Package flex is never part of a command total.
std::int64_t CmdTotal(const DldSums& sums, const std::string& cmd) {
    return cmd == "burnone" ? sums.main + sums.flex : sums.main;
}

// Sizes are keyed by image type, so two images of the same type each make their own UpdImgDldSize
// call.
void AddDldSizes(const SharedDefs::ParaArgs& args, const ImageLists& lists, SharedDefs::DldInfoClass& tdldinfo) {
    ForCounted(args, lists,
               [&](const Image::ImageInfo& img, std::int64_t DldSums::*) { tdldinfo.UpdImgDldSize(img.GetImgType(), Size(img)); });
}

} // namespace BurnCore
