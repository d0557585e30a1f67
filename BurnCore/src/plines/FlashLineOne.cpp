/*
 * The line worker's registry-side hooks. Image locking forwards to the production line, the detect
 * mode comes from the currently loaded record, and per-image states come from the line's download
 * manager.
 */
#include "FlashLineOne.h"

#include "ProductLine.h"
#include "line/ImageDld.h"

namespace BurnCore {

FlashLineOne::FlashLineOne(ProductLine& productLine, std::int64_t lineId, LineEnv env)
    : RegistryLine(productLine, lineId), FlashOperation(LineModName(), std::move(env)) {}

void FlashLineOne::ImageLock() { tProductLine.ImageLock(); }
void FlashLineOne::ImageUnLock() { tProductLine.ImageUnLock(); }

std::int64_t FlashLineOne::GetDetectPara() {
    const auto args = tProductLine.args();
    // Before the first successful load there is no record, and the detect mode reads as 0.
    return args ? args->detect : 0;
}

std::optional<ImgDldState> FlashLineOne::GetImgDldState(const ImgPtr& img) const {
    // The record is looked up by the key ImageDld builds from the image; no record answers empty.
    const auto rec = tDLDMgr.GetDLDStat(ImageDld(img));
    if (!rec) return std::nullopt;
    return ImgDldState{rec->dldstate, rec->dlderrval};
}

} // namespace BurnCore
