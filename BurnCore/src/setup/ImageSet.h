#pragma once
// The shared image set that every line burns from: the main images in fixed
// slots, the flex images and the package flex images.
//
// The set is an immutable snapshot (ToolState): a build makes new lists off
// to the side and installs them whole; the records inside are shared, so a
// line that fetched a record before a rebuild keeps a valid record.
//
// The fixed main slots, the record types and AddImgInfo are the host's
// (BurnCore/ImageLookups.h). An empty slot is a null pointer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BurnCore/ImageLookups.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

struct ImageLists {
    ImgList imglist;
    ImgList fleximglist;
    ImgList pkgflximglist;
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

// Look-ups in one set, as the host's look-ups (BurnCore/ImageLookups.h) do in
// the installed one.
ImgPtr ImgInfoByIdx(const ImageLists& lists, std::size_t idx);
ImgPtr GLImgInfoByType(const ImageLists& lists, const std::string& imgtype);

// The files every record of lists reads, with their roles (bodies, heads,
// raw heads, chip-id choice files): inputs no output may replace.
std::vector<SharedDefs::RunInput> ImageRunInputs(const ImageLists& lists);

} // namespace BurnCore
