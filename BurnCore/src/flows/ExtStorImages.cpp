// Images that go to an external storage the agent drives. The record's
// configured burn address is an offset inside the storage: the trigger sends
// it beside the storage's base logical address, unconverted.
#include "Flows.h"
#include "ImageBurnStep.h"
#include "LoaderCalls/BurnCells.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// nullptr when args carries no trans-para; otherwise whatever the association answers for the
// storage name.
const SharedDefs::StorResClass* ExtStorArea(const ParaArgs& args, const std::string& name) {
    return args.tTransPara ? args.tTransPara->GetAssoPara().GetExtStorByType(name) : nullptr;
}

} // namespace

// Answers {code, located}: the code is non-zero only when no record exists for args.imgtype, and
// located is 1 only when the record names a storage type that is configured. An empty storage type
// gives {0, 0}.
std::pair<int, int> ChkExtStorLocatedImg(FlowLine& line, const ParaArgs& args) {
    const ImgPtr rec = line.GetGLImgInfoByType(args.imgtype);
    if (!rec) {
        line.Log().logError(
            StrFormat("ChkExtStorLocatedImg: GetGLImgInfoByType fail, args.imgtype=%s", args.imgtype.c_str()));
        return {SharedDefs::UnknownImageError, 0};
    }
    const std::string stor = rec->GetOptStorTypeStr();
    if (stor.empty()) return {0, 0};
    return {0, ExtStorArea(args, stor) ? 1 : 0};
}

int DownldBurnExtImgOne(FlowLine& line, ParaArgs& args) {
    const char* type = args.imgtype.c_str();
    line.Log().log(StrFormat("DownldBurnExtImgOne imgtype(%s)", type));
    const ImgPtr rec = line.GetGLImgInfoByType(args.imgtype);
    if (!rec) {
        line.Log().logError(StrFormat("DownldBurnExtImgOne: GetGLImgInfoByType fail, args.imgtype=%s", type));
        return SharedDefs::UnknownImageError;
    }
    // The record's address and id go into args before PrepareImage, which works from args.
    args.burnaddr = rec->GetBurnAddr();
    args.imgid = rec->GetImgId();
    line.Log().log(StrFormat("DownldBurnExtImgOne imgtype(%s), burnaddr(0x%x), imgid(0x%x)", type,
                             static_cast<unsigned>(*args.burnaddr), static_cast<unsigned>(*args.imgid)));
    line.Log().log(StrFormat("DownldBurnExtImgOne file %s ", rec->GetBodyPath().c_str()));
    if (const int ret = PrepareImage(line, *rec, args)) return ret;

    line.Log().log(StrFormat("TryDownload %s start", rec->GetBodyPath().c_str()));
    line.DLDStatInit(rec);
    const auto head = rec->GetImghd();
    // From here on, the id is the one in the prepared header rather than the record's.
    args.imgid = head->imgbody.GetIdentifier();

    const std::string stor = rec->GetOptStorTypeStr();
    const SharedDefs::StorResClass* area = ExtStorArea(args, stor);
    // The download is marked failed, with code 0, before returning, so its state does not stay at
    // its initial value.
    if (!area) {
        line.SetDLDFail(rec, 0);
        line.Log().logError("DownldBurnExtImgOne: GetExtStorByType None");
        return SharedDefs::UnknownExtStorError;
    }
    LoaderCalls::ETCBurnExtImgIE ie;
    ie.ExtStorNameLen = static_cast<std::int64_t>(stor.size());
    ie.ExtStorNameStr = stor;
    ie.ImageId = head->imgbody.GetIdentifier();
    // Base and offset travel as separate fields, unsummed: a base of 0x1000 and a burnaddr of
    // 0x200 are sent as 0x1000 and 0x200, not 0x1200.
    ie.BurnBaseAddr = area->GetBaseLNA();
    ie.BurnFileOffst = head->imgbody.burnaddr;
    ie.BurnFileSz = head->imgbody.imagesize;
    if (const int ret = line.LPCETCBurnExtImgTrig(args, ie)) {
        line.Log().logError(StrFormat("LPCETCBurnExtImgTrig failed(0x%x)", ret));
        // A failed trigger records its code in the download state, and the transfer is never
        // started.
        line.SetDLDFail(rec, ret);
        return ret;
    }
    line.Log().log("LPCETCBurnExtImgTrig success");
    return TransferAndCheck(line, rec, args);
}

} // namespace BurnCore::Flows
