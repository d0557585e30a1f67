#include "front/OfflineTools.h"

#include <filesystem>
#include <mutex>

#include "BurnCore/ImageLookups.h"
#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "CurveKeys/KeyArgs.h"
#include "CurveKeys/KeyExport.h"
#include "CurveKeys/KeyGen.h"
#include "OtpBuilder/EFuseXmlCfg.h"
#include "OtpBuilder/Generate.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

int genkey(SharedDefs::ParaArgs& args) {
    // Existing key files are never overwritten: the key component refuses
    // them with FileCheckErr, and the caller learns that no key was made.
    const auto keyArgs = CurveKeys::KeyArgsFrom(args);
    if (args.use_key_union == 1) return CurveKeys::GenKeyUnionGeneral(keyArgs, args.gkeyfile);
    return CurveKeys::GenKeyPairGeneral(keyArgs, args.gprivkeyfile, args.gpubkeyfile);
}

int genkeycsrc(SharedDefs::ParaArgs& args) { return CurveKeys::GenKeyCSrcFile(CurveKeys::KeyArgsFrom(args)); }

int genimghd(SharedDefs::ParaArgs& args) {
    Log().logDebug(SharedDefs::StrFormat("genimghd %s", args.imgtype.c_str()));
    const auto rec = GetGLImgInfoByType(args.imgtype);
    if (!rec) {
        Log().logError(SharedDefs::StrFormat("genimghd: GetGLImgInfoByType fail, args.imgtype=%s", args.imgtype.c_str()));
        return SharedDefs::UnknownImageError;
    }
    args.imgid = rec->GetImgId();
    // The record is shared with the lines; header work on it is serialised.
    std::lock_guard lk(ToolState::Instance().ImgLock());
    return rec->GenImghdForce(args);
}

int otpbuilder(SharedDefs::ParaArgs& args) { return OtpBuilder::Generate(args); }

int cfgtoxml(SharedDefs::ParaArgs& args) { return OtpBuilder::CfgToXml(args); }

} // namespace BurnCore
