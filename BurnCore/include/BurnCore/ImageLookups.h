#pragma once
// Lookups over the shared image set and the download totals of all images.
// They read the set as installed at the call and take no global lock. A
// returned record is the shared record itself. No value is a null pointer
// (records) or an empty optional (indexes); an empty fixed slot counts as no
// value. A lookup that finds nothing logs nothing.
#include <cstddef>
#include <optional>
#include <string>

#include "ImageSet.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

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
