#pragma once
// The shared image set as a host sees it: the image records that every line
// burns from, in three lists (the main images in fixed slots, the flex images
// and the package flex images), the lookups over them, the download totals
// of all images, and adding a record of the host's own.
//
// The lookups read the set as installed at the call and take no global lock.
// A returned record is the shared record itself: a line that fetched it keeps
// a valid record across a reload. No value is a null pointer (records) or an
// empty optional (indexes); an empty fixed slot counts as no value. A lookup
// that finds nothing logs nothing.
//
// The set is empty until a configuration load ("loadpara" through do_main)
// or do_init (BurnCore/ToolSetup.h) has built it.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Image/ImageInfo.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

using ImgPtr = std::shared_ptr<Image::ImageInfo>;
using ImgList = std::vector<ImgPtr>;

// The fixed slots of the main list: 0 agent, 1 bootloader, 2 system, 3 CP
// system (empty when the storage configuration places none), 4 second
// bootloader (a real record or an empty placeholder).
inline constexpr std::size_t imgidx_ag = 0;
inline constexpr std::size_t imgidx_bl = 1;
inline constexpr std::size_t imgidx_sys = 2;
inline constexpr std::size_t imgidx_cp_sys = 3;
inline constexpr std::size_t imgidx_bl_2 = 4;

// Appends a record to the end of the main list (after the fixed slots); it
// stays there until the next build of the set. Its files are inputs of the
// run from then on, as a load's are: no log output writes into them. Takes
// the global lock.
void AddImgInfo(ImgPtr imginfo);

ImgPtr GetImgInfoByIdx(std::size_t idx);
ImgPtr GetFlexImgInfoByIdx(std::size_t idx);
ImgPtr GetPkgflxImgInfoByIdx(std::size_t idx);

// The first record whose type equals imgtype exactly (case included).
ImgPtr GetImgInfoByType(const std::string& imgtype);
ImgPtr GetFlexImgInfoByType(const std::string& imgtype);
ImgPtr GetPkgflxImgInfoByType(const std::string& imgtype);
// Main list first, then flex, then package flex.
ImgPtr GetGLImgInfoByType(const std::string& imgtype);

// The slot of the first record with imginfo's type.
std::optional<std::size_t> GetIdxByImgInfo(const Image::ImageInfo& imginfo);
std::optional<std::size_t> GetFlexIdxByImgInfo(const Image::ImageInfo& imginfo);

// Adds every image's total size to tdldinfo (UpdImgDldSize); leaves out an
// unsupported second bootloader that is skipped (bootloader2_support not 1
// and bl2skip 1). Does not reset tdldinfo. Always 0.
int GetGlobalImgDldInfo(const SharedDefs::ParaArgs& args, SharedDefs::DldInfoClass& tdldinfo);

} // namespace BurnCore
