/*
 * Burns one image on a connected line in two forms. PrepareImage fills a record's header and body
 * once under the image lock. BurnByType classifies the image as CP or AP to pick the trigger, then
 * hands off to TransferAndCheck. BurnOrSkipSlot takes a fixed slot's record and runs trigger,
 * pre-sync, transfer and status query inline as its SlotForm directs. Both keep the order:
 * preparation, fresh status, trigger, pre-sync, transfer, status query. Fail logs a step's code
 * and marks the image failed with it; SkipSlot marks a slot skipped without any loader call.
 */
#include "ImageBurnStep.h"

#include "ImageClass.h"
#include "LoaderCalls/MemCells.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "line/ImageLockHold.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// Logs the error line, then marks the image failed with the code.
int Fail(FlowLine& line, const ImgPtr& rec, const char* fmt, int code) {
    line.Log().logError(StrFormat(fmt, code));
    line.SetDLDFail(rec, code);
    // The code comes back unchanged, so a caller can return Fail(...) directly as its own result.
    return code;
}

// A failed burn status query as the step's result. The agent's status and
// the exchange's codes share one range: an agent's code stays, while status 1
// (also a refused query) and statuses from 0x80000000 up, negative as an int,
// become BurnStatusFailErr. The log and the image's error value keep the raw
// value.
int BurnStatusResult(int raw) { return SharedDefs::AsFailureCode(raw, SharedDefs::BurnStatusFailErr); }

// fmt must hold two %s: the head path first, then the body path.
std::string PathsText(const char* fmt, const Image::ImageInfo& rec) {
    return StrFormat(fmt, rec.GetHeadPath().c_str(), rec.GetBodyPath().c_str());
}

} // namespace

int PrepareImage(FlowLine& line, Image::ImageInfo& rec, const ParaArgs& args) {
    ImageLockHold hold(line);
    // The flags make preparation happen once per record, so a record already prepared skips both
    // steps. A header failure stops before the body is loaded.
    if (rec.GetGenImgHdFlag() == 0) {
        if (const int ret = rec.GenImghd(args)) return ret;
    }
    if (rec.GetLoadImgFlag() == 0) {
        if (const int ret = rec.LoadImage(args)) return ret;
    }
    return 0;
}

int TransferAndCheck(FlowLine& line, const ImgPtr& rec, ParaArgs& args) {
    if (const int ret = line.DLDPreSync(args)) return Fail(line, rec, "DLDPreSync failed(0x%x)", ret);
    // An unset args.imgid is sent as identifier 0.
    if (const int ret = line.TryDownloadForm(args, rec, static_cast<std::uint32_t>(args.imgid.value_or(0))))
        return Fail(line, rec, "TryDownload failed(0x%x)", ret);
    if (const int ret = line.LPCGetBurnStat(args))
        return BurnStatusResult(Fail(line, rec, "TryDownload failed(0x%x)", ret));
    line.Log().log("TryDownload success");
    return 0;
}

int BurnByType(FlowLine& line, const ImgPtr& rec, ParaArgs& args, const char* name) {
    // Preparation comes before the fresh status, so a failed preparation returns its code with
    // nothing logged here and the download status untouched.
    if (const int ret = PrepareImage(line, *rec, args)) return ret;
    line.Log().log(StrFormat("TryDownload %s start", rec->GetBodyPath().c_str()));
    line.DLDStatInit(rec);
    // This overrides the identifier the caller set from the record. The trigger and
    // TransferAndCheck use the header's identifier.
    args.imgid = rec->GetImghd()->imgbody.GetIdentifier();

    // CP first; an image that is neither CP nor AP is refused unsent.
    int ret = 0;
    // CP is tested first, so an image that qualifies as both goes to the CP flash with the trigger
    // naming it.
    if (IsLegalCPImage(line, args) == 1) {
        line.Log().log("TryDownload CP Image.");
        LoaderCalls::LPCOptPara opt;
        opt.SetOptStorage(SharedDefs::StorIdCpFlash);
        ret = line.LPCBurnOneExtTrig(args, opt);
    } else if (IsLegalAPImage(line, args) == 0) {
        line.SetDLDFail(rec, 0);
        line.Log().logError(StrFormat("%s: IsLegalAPImage 0", name));
        return SharedDefs::UnknownImageError;
    } else {
        ret = line.LPCBurnOneTrig(args);
    }
    if (ret) return Fail(line, rec, "LPCBurnOneTrig failed(0x%x)", ret);
    line.Log().log("LPCBurnOneTrig success");
    return TransferAndCheck(line, rec, args);
}

int BurnOrSkipSlot(FlowLine& line, ParaArgs& args, std::size_t slot, bool skip, const char* noRecordText,
                   const SlotForm& form) {
    if (skip) {
        SkipSlot(line, slot);
        return 0;
    }
    const ImgPtr rec = line.GetImgInfoByIdx(slot);
    if (!rec) {
        line.Log().logError(StrFormat(noRecordText, SharedDefs::FileNotExistErr));
        return SharedDefs::FileNotExistErr;
    }
    // When form.imgid is set it overrides the record's identifier, and the same value goes to
    // args.imgid and to TryDownloadForm.
    const std::uint32_t imgid = form.imgid.value_or(rec->GetImgId());
    args.burnaddr = rec->GetBurnAddr();
    args.imgid = imgid;
    if (const int ret = PrepareImage(line, *rec, args)) return ret;
    line.DLDStatInit(rec);
    line.Log().log(PathsText("TryDownload:headpath=%s, bodypath=%s", *rec));

    int ret = 0;
    if (form.cpFlashTrigger) {
        LoaderCalls::LPCOptPara opt;
        opt.SetOptStorage(SharedDefs::StorIdCpFlash);
        ret = line.LPCBurnOneExtTrig(args, opt);
    } else {
        ret = line.LPCBurnOneTrig(args);
    }
    if (ret) return Fail(line, rec, "LPCBurnOneTrig failed(0x%x)", ret);
    line.Log().log("LPCBurnOneTrig success");
    if ((ret = line.DLDPreSync(args))) return Fail(line, rec, "DLDPreSync failed(0x%x)", ret);
    // The transfer records the image's states itself.
    if ((ret = line.TryDownloadForm(args, rec, imgid))) {
        line.Log().logError(StrFormat("TryDownload failed(0x%x)", ret));
        return ret;
    }
    line.Log().log("TryDownload finish");
    if ((ret = line.LPCGetBurnStat(args))) {
        const std::string text = StrFormat("TryDownload LPCGetBurnStat failed(0x%x)", ret);
        // logBeforeFail only swaps the order of the error line and the failure mark, since both
        // happen either way. The code returned is mapped as in TransferAndCheck.
        if (form.logBeforeFail) line.Log().logError(text);
        line.SetDLDFail(rec, ret);
        if (!form.logBeforeFail) line.Log().logError(text);
        return BurnStatusResult(ret);
    }
    line.Log().log(PathsText("TryDownload success:headpath=%s, bodypath=%s", *rec));
    return 0;
}

void SkipSlot(FlowLine& line, std::size_t slot) {
    const ImgPtr rec = line.GetImgInfoByIdx(slot);
    if (!rec) {
        line.Log().log("TryDownload skip:headpath=, bodypath=");
        return;
    }
    line.Log().log(PathsText("TryDownload skip:headpath=%s, bodypath=%s", *rec));
    // As in the burn forms, a fresh status is set up before the image is marked.
    line.DLDStatInit(rec);
    line.SetDLDSkip(rec);
}

} // namespace BurnCore::Flows
