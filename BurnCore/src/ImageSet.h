#pragma once
// The shared image set that every line burns from: the main images in fixed
// slots, the flex images and the package flex images, with the package flag
// and path of the configuration they were built from.
//
// The set is an immutable snapshot (ToolState): a build makes new lists off
// to the side and installs them whole; the records inside are shared, so a
// line that fetched a record before a rebuild keeps a valid record.
//
// Main slots are fixed: 0 agent, 1 bootloader, 2 system, 3 CP system (empty
// when the storage configuration places none), 4 second bootloader (a real
// record or an empty placeholder). An empty slot is a null pointer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Image/ImageInfo.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

using ImgPtr = std::shared_ptr<Image::ImageInfo>;
using ImgList = std::vector<ImgPtr>;

inline constexpr std::size_t imgidx_ag = 0;
inline constexpr std::size_t imgidx_bl = 1;
inline constexpr std::size_t imgidx_sys = 2;
inline constexpr std::size_t imgidx_cp_sys = 3;
inline constexpr std::size_t imgidx_bl_2 = 4;

struct ImageLists {
    ImgList imglist;
    ImgList fleximglist;
    ImgList pkgflximglist;
    std::int64_t pkgflag = 0;
    std::string arg_pkg_path_val;
};
using ImageListsPtr = std::shared_ptr<const ImageLists>;

// The build proper: fills lists from args in the fixed order, replacing each
// list as its part begins, so that on a failure the parts not reached keep
// what lists held. Sets args' carrier fields headpath, bodypath and
// sign_rawhd for each record. 0 or the flash-specific step's code (logged
// "InitLoadImgInfo fail for FlhSpecImg"); errors raised by record operations
// propagate with lists as far as built.
int BuildImageLists(SharedDefs::ParaArgs& args, ImageLists& lists);

// Builds from the current set and installs the result, also when the build
// fails or throws (the throw then propagates). Takes no global lock: callers
// that need it (the host's "loadpara") hold it; the command line and
// do_init run alone.
int InitLoadImgInfo(SharedDefs::ParaArgs& args);

// Copies the package flag and path of args into lists.
void InitPkgInfoForImg(const SharedDefs::ParaArgs& args, ImageLists& lists);

// Appends a record to the end of the main list (after the fixed slots).
// Takes the global lock; for the host only, never called with it held.
void AddImgInfo(ImgPtr imginfo);

// The package flag and path of the current set.
std::int64_t GetPkgFlag();
std::string GetArgPkgPathVal();

} // namespace BurnCore
