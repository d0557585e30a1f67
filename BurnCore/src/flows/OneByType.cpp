// One image named by its type on a connected line; a flex image whose file
// is chosen by chip id goes to the flex choice burn.
#include "Flows.h"
#include "ImageBurnStep.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

int DownloadBurnOne(FlowLine& line, ParaArgs& args) {
    const char* type = args.imgtype.c_str();
    line.Log().log(StrFormat("DownloadBurnOne imgtype(%s)", type));
    const ImgPtr rec = line.GetGLImgInfoByType(args.imgtype);
    if (!rec) {
        line.Log().logError(StrFormat("DownloadBurnOne: GetGLImgInfoByType fail, args.imgtype=%s", type));
        return SharedDefs::UnknownImageError;
    }
    int choice = 0;
    try {
        choice = rec->ChkFlxChoiceInfoOn();
    } catch (...) {
        line.Log().log(StrFormat("DownloadBurnOne imgtype(%s), imginfo.ChkFlxChoiceInfoOn except", type));
        return SharedDefs::ParameterError;
    }
    if (choice == 1) return DldBurnFlxChocOne(line, args);

    args.burnaddr = rec->GetBurnAddr();
    args.imgid = rec->GetImgId();
    line.Log().log(StrFormat("DownloadBurnOne imgtype(%s), burnaddr(0x%x), imgid(0x%x)", type,
                             static_cast<unsigned>(*args.burnaddr), static_cast<unsigned>(*args.imgid)));
    line.Log().log(StrFormat("DownloadBurnOne file %s ", rec->GetBodyPath().c_str()));
    return BurnByType(line, rec, args, "DownloadBurnOne");
}

} // namespace BurnCore::Flows
