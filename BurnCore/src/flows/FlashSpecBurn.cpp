// The flash-specific lists at the end of a whole-set burn. Only the CP
// system image is routed: into the CP flash when the CP list holds it, into
// the AP flash when the AP list does.
#include "setup/FlashSpecImages.h"
#include "Flows.h"
#include "ImageBurnStep.h"
#include "Image/ImageConsts.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "StoreKinds/StorKinds.h"

namespace BurnCore::Flows {

using SharedDefs::FileNotExistErr;
using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// Burns or skips the CP system record; the two flows differ only in the
// trigger.
int BurnOrSkipCpSystem(FlowLine& line, ParaArgs& args, bool cpFlash) {
    return BurnOrSkipSlot(line, args, imgidx_cp_sys, args.cp_sysskip != 0, "TryDownload cp sys failed(0x%x)",
                          {.imgid = Image::CPBIDENTIFIER, .cpFlashTrigger = cpFlash});
}

} // namespace

int DldBurnCpFlhSpecIMGS(FlowLine& line, ParaArgs& args) {
    if (StoreKinds::CheckOptStorCpFlashSup(args) == 0) return 0;
    if (!CpSystemListedOnce(args.cp_flash_spec_images)) return 0;
    line.Log().logDebug("DldBurnCpFlhSpecIMGS cp_system");
    return BurnOrSkipCpSystem(line, args, true);
}

int DldBurnApFlhSpecIMGS(FlowLine& line, ParaArgs& args) {
    if (!CpSystemListedOnce(args.ap_flash_spec_images)) {
        line.Log().logDebug("DldBurnApFlhSpecIMGS AP FLASH spec cp_system not exist ");
        return 0;
    }
    line.Log().logDebug("DldBurnApFlhSpecIMGS cp_system");
    return BurnOrSkipCpSystem(line, args, false);
}

int DldBurnFlashSpecIMGS(FlowLine& line, ParaArgs& args) {
    if (const std::string* twice = FlashSpecTwice(args)) {
        line.Log().logError(StrFormat("DldFlashSpecIMGS failed(0x%x), AP/CP FLASH spec %s twice", FileNotExistErr,
                                      twice->c_str()));
        return SharedDefs::ParameterError;
    }
    if (args.cp_sysskip == 0 && !CpSystemListed(args)) {
        line.Log().logError(
            StrFormat("DldFlashSpecIMGS failed(0x%x), AP/CP FLASH spec cp_system not exist ", FileNotExistErr));
        return SharedDefs::ParameterError;
    }
    // A CP system image that is to be burned must go somewhere: listed twice,
    // or for a CP flash the board lacks, it would go nowhere.
    if (args.cp_sysskip == 0 && CpSystemRoute(args) == CpSystemFlash::None) {
        line.Log().logError(StrFormat("DldFlashSpecIMGS failed(0x%x), cp_system neither burned nor skipped",
                                      SharedDefs::ParameterError));
        return SharedDefs::ParameterError;
    }
    if (!args.cp_flash_spec_images.empty()) {
        if (const int ret = DldBurnCpFlhSpecIMGS(line, args)) return ret;
    }
    if (!args.ap_flash_spec_images.empty()) {
        if (const int ret = DldBurnApFlhSpecIMGS(line, args)) return ret;
    }
    return 0;
}

} // namespace BurnCore::Flows
