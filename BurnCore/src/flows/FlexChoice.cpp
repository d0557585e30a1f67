// Flex images whose body file is chosen by the chip id: the burn, which
// binds and burns a private copy of the shared record, and the host's check
// whether the board's chip has a file, which binds a copy and burns nothing.
#include <optional>

#include "Flows.h"
#include "ImageBurnStep.h"
#include "LoaderCalls/FetchCells.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// Reads the chip id; the failing code after its error line (and, for the
// check, the host's answer), else 0 with the id's text.
int FetchChipIdText(FlowLine& line, ParaArgs& args, bool answerHost, std::string& text) {
    // A nonzero code from the fetch call ends the read before the context's response data is
    // looked at, so text is left as it was.
    LoaderCalls::LPCMiscFetchCtx ctx;
    if (const int ret = FetchCIdLpcCall(line, args, ctx)) {
        line.Log().logError(StrFormat("FetchCIdLpcCall fail, ret=0x%x", ret));
        if (answerHost) UpdateWrapCallRsp(line, args, StrFormat("fetch chip id call, ret=0x%x", ret));
        return ret;
    }
    const auto& data = ctx.GetFetchRspData();
    // A call that succeeds but brings no response data is not treated as an empty id: it is
    // reported as RspDataLenErr.
    if (!data) {
        line.Log().logError("FetchCIdLpcCall tFetchRspData None");
        if (answerHost) UpdateWrapCallRsp(line, args, "fetch chip id call unexpected, response data none");
        return SharedDefs::RspDataLenErr;
    }
    text = SharedDefs::HexLower(*data); // two digits per byte, in the order received
    return 0;
}

// The private copy of the shared record with args.burnaddr and args.imgid
// taken from it, after the flow's line.
ImgPtr CopyForBinding(FlowLine& line, ParaArgs& args, const Image::ImageInfo& shared, const char* name) {
    // Binding is done on this copy, so the body path chosen by chip id belongs to this command
    // alone and the shared record the line holds is left as it was.
    auto copy = std::make_shared<Image::ImageInfo>(shared);
    // Both values come from the shared record as copied, before any binding; in the burn,
    // BurnByType later replaces args.imgid with the header's identifier.
    args.burnaddr = copy->GetBurnAddr();
    args.imgid = copy->GetImgId();
    line.Log().log(StrFormat("%s imgtype(%s), burnaddr(0x%x), imgid(0x%x)", name, args.imgtype.c_str(),
                             static_cast<unsigned>(*args.burnaddr), static_cast<unsigned>(*args.imgid)));
    return copy;
}

} // namespace

// The shared record is looked up before the chip id is fetched, so an unknown type fails with
// UnknownImageError without any loader exchange. The fetch here answers no host, because this is
// the burn and not the check.
int DldBurnFlxChocOne(FlowLine& line, ParaArgs& args) {
    const char* type = args.imgtype.c_str();
    line.Log().log(StrFormat("DldBurnFlxChocOne imgtype(%s)", type));
    const ImgPtr shared = line.GetGLImgInfoByType(args.imgtype);
    if (!shared) {
        line.Log().logError(StrFormat("DldBurnFlxChocOne: GetGLImgInfoByType fail, args.imgtype=%s", type));
        return SharedDefs::UnknownImageError;
    }
    line.Log().log("DldBurnFlxChocOne MiscFetchChipIDInst Call");
    std::string chipid;
    if (const int ret = FetchChipIdText(line, args, false, chipid)) return ret;

    const ImgPtr copy = CopyForBinding(line, args, *shared, "DldBurnFlxChocOne");
    // Binding picks the copy's body file for the fetched id. A nonzero code ends the burn before
    // anything is prepared, triggered or sent.
    if (const int ret = copy->BindPathFrFlxChoiceByCid(args, chipid)) {
        line.Log().logError(StrFormat("DldBurnFlxChocOne imgtype(%s), BindPathFrFlxChoiceByCid fail", type));
        return ret;
    }
    line.Log().log(StrFormat("DldBurnFlxChocOne file %s ", copy->GetBodyPath().c_str()));
    // BurnByType prepares the bound copy's header and body, picks the CP or AP trigger and runs
    // the transfer and status query.
    return BurnByType(line, copy, args, "DldBurnFlxChocOne");
}

// Same lookup, fetch and bind as the burn, but every outcome after the lookup is also answered to
// the host. The bound copy is dropped on return, so nothing is burned.
int PreChkFlxChocChipId(FlowLine& line, ParaArgs& args) {
    const char* type = args.imgtype.c_str();
    line.Log().log(StrFormat("PreChkFlxChocChipId imgtype(%s)", type));
    const ImgPtr shared = line.GetGLImgInfoByType(args.imgtype);
    if (!shared) {
        line.Log().logError(StrFormat("PreChkFlxChocChipId: GetGLImgInfoByType fail, args.imgtype=%s", type));
        return SharedDefs::UnknownImageError;
    }
    line.Log().log("PreChkFlxChocChipId MiscFetchChipIDInst Call");
    std::string chipid;
    if (const int ret = FetchChipIdText(line, args, true, chipid)) return ret;

    // Even this check writes args.burnaddr and args.imgid from the record, so the caller's args
    // carry them afterward.
    const ImgPtr copy = CopyForBinding(line, args, *shared, "PreChkFlxChocChipId");
    if (const int ret = copy->BindPathFrFlxChoiceByCid(args, chipid)) {
        line.Log().logError(StrFormat("PreChkFlxChocChipId imgtype(%s), BindPathFrFlxChoiceByCid fail", type));
        UpdateWrapCallRsp(line, args, StrFormat("flexfile don't match fetched chipid %s", chipid.c_str()));
        return ret;
    }
    line.Log().log(StrFormat("PreChkFlxChocChipId file %s success", copy->GetBodyPath().c_str()));
    UpdateWrapCallRsp(line, args, StrFormat("flexfile match fetched chipid %s.", chipid.c_str()));
    return 0;
}

// The host's wrap-call parameter bytes name the image type. The check runs only for a connected
// line and a record whose flex choice query answers 1.
int WCLTryChkChocFlxChipId(FlowLine& line, ParaArgs& args) {
    std::string text;
    // Without a wrap-call context the text stays empty and is refused below as an illegal type.
    if (args.tWrapCallCtx) {
        const auto& para = args.tWrapCallCtx->GetCallParaBytes();
        text.assign(para.begin(), para.end());
    }
    // The bare "flexfile" (8 characters) passes this test, unlike IsFlexType, which needs more
    // after the prefix. "flexfileA" passes, while "flexfil" fails on length alone.
    if (text.size() < 8 || text.compare(0, 8, "flexfile") != 0) {
        line.Log().logError(StrFormat("WCLTryChkChocFlxChipId: imgtype_str %s unlegal", text.c_str()));
        UpdateWrapCallRsp(line, args, StrFormat("imgtype %s unlegal", text.c_str()));
        return SharedDefs::UnknownImageError;
    }
    // The host's text replaces args.imgtype, so the lookup and PreChkFlxChocChipId both use it.
    args.imgtype = text;
    const char* type = args.imgtype.c_str();
    const ImgPtr rec = line.GetGLImgInfoByType(args.imgtype);
    if (!rec) {
        line.Log().logError(StrFormat("WCLTryChkChocFlxChipId: GetGLImgInfoByType fail, args.imgtype=%s", type));
        UpdateWrapCallRsp(line, args, StrFormat("get image info fail, args.imgtype=%s", type));
        return SharedDefs::UnknownImageError;
    }
    int choice = 0;
    // Any exception from the choice query is turned into ParameterError with a host answer, and it
    // does not leave this function.
    try {
        choice = rec->ChkFlxChoiceInfoOn();
    } catch (...) {
        line.Log().log(StrFormat("WCLTryChkChocFlxChipId imgtype(%s), PreChkFlxChocChipId except", type));
        UpdateWrapCallRsp(line, args, "except when check flex choice info on");
        return SharedDefs::ParameterError;
    }
    // Only 1 runs the check. Any other value returns 0 with no host answer and no connect attempt.
    if (choice != 1) {
        line.Log().log(StrFormat("WCLTryChkChocFlxChipId imgtype(%s), PreChkFlxChocChipId skip", type));
        return 0;
    }
    // The chip id can be fetched only over a connected line, so a failed connect returns its own
    // code after telling the host.
    if (const int ret = line.TryConnect(args)) {
        UpdateWrapCallRsp(line, args, "TryConnect fail before check flexfile chipid.");
        return ret;
    }
    line.Log().log(StrFormat("WCLTryChkChocFlxChipId imgtype(%s)", type));
    const int ret = PreChkFlxChocChipId(line, args);
    line.Log().log(ret == 0 ? std::string("WCLTryChkChocFlxChipId success")
                            : StrFormat("WCLTryChkChocFlxChipId Fail, ret 0x%x", ret));
    return ret;
}

} // namespace BurnCore::Flows
