#pragma once
// The download totals of a line: which images of the shared image set a burn
// sends, and their sizes. Pure functions over one parameter record and one
// image set, so callers decide which snapshot they read.
#include <cstdint>

#include "setup/ImageSet.h"
#include "Image/ImageInfo.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// True when a main-list record counts: never the agent image, never an image
// whose skip flag is 1 (cp_system only while CP flash is configured).
bool MainImageCounted(const Image::ImageInfo& img, const SharedDefs::ParaArgs& args);

struct DldSums {
    std::int64_t main = 0;    // counted main images
    std::int64_t flex = 0;    // every flex image
    std::int64_t pkgflex = 0; // every package flex image
};

DldSums SumDldSizes(const SharedDefs::ParaArgs& args, const ImageLists& lists);

// The line's total for one burn command: the main images, plus the flex
// images for "burnone" (exactly that text).
std::int64_t CmdTotal(const DldSums& sums, const std::string& cmd);
// Every image the configured set downloads.
inline std::int64_t BatchTotal(const DldSums& sums) { return sums.main + sums.flex + sums.pkgflex; }

// Adds the size of every image BatchTotal counts to tdldinfo, main images
// first, then flex, then package flex, each in list order.
void AddDldSizes(const SharedDefs::ParaArgs& args, const ImageLists& lists, SharedDefs::DldInfoClass& tdldinfo);

} // namespace BurnCore
