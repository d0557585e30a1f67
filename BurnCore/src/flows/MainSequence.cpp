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

struct MainImage {
    std::size_t slot;
    const char* noRecordText;
    bool logBeforeFail;
};

// Burns (or skips) the record of a slot; the identifier is fixed except for
// the second bootloader, which sends its record's own.
int BurnOrSkip(FlowLine& line, ParaArgs& args, const MainImage& img, bool skip, std::optional<std::uint32_t> imgid) {
    const ImgPtr rec = line.GetImgInfoByIdx(img.slot);
    if (!rec) {
        line.Log().logError(StrFormat(img.noRecordText, SharedDefs::FileNotExistErr));
        return SharedDefs::FileNotExistErr;
    }
    if (skip) {
        SkipSlotImage(line, rec);
        return 0;
    }
    return BurnSlotImage(line, rec, args,
                         {.imgid = imgid.value_or(rec->GetImgId()), .logBeforeFail = img.logBeforeFail});
}

int Refuse(FlowLine& line, const char* fmt) {
    line.Log().logError(StrFormat(fmt, SharedDefs::ParameterError));
    return SharedDefs::ParameterError;
}

} // namespace

int DownloadBurn(FlowLine& line, ParaArgs& args) {
    static const MainImage bl{imgidx_bl, "TryDownload bl failed(0x%x)", false};
    static const MainImage bl2{imgidx_bl_2, "TryDownload bl2 failed(0x%x)", false};
    static const MainImage sys{imgidx_sys, "TryDownload sys failed(0x%x)", true};

    if (const int ret = BurnOrSkip(line, args, bl, args.blskip != 0, Image::OBMIDENTIFIER)) return ret;

    const auto sup = args.bootloader2_support;
    const auto skip2 = args.bl2skip;
    if (sup == 0 && skip2 == 1) {
        // No second bootloader: left alone.
    } else if (sup == 0) {
        return Refuse(line, "TryDownload bl2 failed(0x%x), bl2skip != 1");
    } else if (sup == 1 && (skip2 == 0 || skip2 == 1)) {
        if (const int ret = BurnOrSkip(line, args, bl2, skip2 == 1, std::nullopt)) return ret;
    } else {
        return Refuse(line, "TryDownload bl2 failed(0x%x),  bl2skip unkown");
    }

    if (const int ret = BurnOrSkip(line, args, sys, args.sysskip != 0, Image::DKBIDENTIFIER)) return ret;
    return DldBurnFlashSpecIMGS(line, args);
}

} // namespace BurnCore::Flows
