// The image phase of a whole-set burn: bootloader, second bootloader and
// system image, each burned or skipped by its flag, then the flash-specific
// lists. The first failure ends it.
#include "Flows.h"
#include "ImageBurnStep.h"
#include "Image/ImageConsts.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

int Refuse(FlowLine& line, const char* fmt) {
    line.Log().logError(StrFormat(fmt, SharedDefs::ParameterError));
    return SharedDefs::ParameterError;
}

} // namespace

int DownloadBurn(FlowLine& line, ParaArgs& args) {
    // The bootloader and the system image send fixed identifiers, the second
    // bootloader its record's own.
    if (const int ret = BurnOrSkipSlot(line, args, imgidx_bl, args.blskip != 0, "TryDownload bl failed(0x%x)",
                                       {.imgid = Image::OBMIDENTIFIER, .logBeforeFail = false}))
        return ret;

    const auto sup = args.bootloader2_support;
    const auto skip2 = args.bl2skip;
    if (sup == 0 && skip2 == 1) {
        // No second bootloader: left alone.
    } else if (sup == 0) {
        return Refuse(line, "TryDownload bl2 failed(0x%x), bl2skip != 1");
    } else if (sup == 1 && (skip2 == 0 || skip2 == 1)) {
        if (const int ret = BurnOrSkipSlot(line, args, imgidx_bl_2, skip2 == 1, "TryDownload bl2 failed(0x%x)",
                                           {.imgid = std::nullopt, .logBeforeFail = false}))
            return ret;
    } else {
        return Refuse(line, "TryDownload bl2 failed(0x%x),  bl2skip unkown");
    }

    if (const int ret = BurnOrSkipSlot(line, args, imgidx_sys, args.sysskip != 0, "TryDownload sys failed(0x%x)",
                                       {.imgid = Image::DKBIDENTIFIER}))
        return ret;
    return DldBurnFlashSpecIMGS(line, args);
}

} // namespace BurnCore::Flows
