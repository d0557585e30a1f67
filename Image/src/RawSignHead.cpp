// Header from a signed raw header: a header whose body digest and signature
// were made elsewhere, refreshed with this system's SHA-224 flag, burn
// address, dribble bits, identifier, bootloader patch package and digest.
#include "HeadBytes.h"
#include "Image/ImageInfo.h"
#include "ImageLog.h"
#include "ImgFiles.h"
#include "PrepArgs.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace Image {

using SharedDefs::StrFormat;

int ImageInfo::GenImgHdBufFRSign(const SharedDefs::ParaArgs& args) {
    std::string bodypath = GetBodyPath();
    if (!files::UsableOrLogged("genimghd failed, src bin body path:", bodypath)) return SharedDefs::FileNotExistErr;
    // The body is neither read nor hashed here: the raw header's digest and
    // signature are taken as they are.
    if (!files::CanRead(bodypath)) return SharedDefs::FileNotExistErr;
    std::string rawpath = GetSignRawHd();
    if (!files::UsableOrLogged("genimghd from raw sign failed, sign_rawhd path:", rawpath)) return SharedDefs::FileNotExistErr;
    auto raw = files::ReadAll(rawpath);
    if (!raw) return SharedDefs::FileNotExistErr;
    auto scratch = ParseHeadBytes(*raw, rawpath);
    if (!scratch) return SharedDefs::FileCheckErr;

    // Exactly what the parser takes from the raw file, trailing bytes dropped.
    auto head = std::make_shared<ImageHead>();
    head->from_bytes(scratch->to_bytes());
    const bool is224 = prep::IsCurve224(args);
    head->reserved0.set_is_sha224(is224 ? 1 : 0);
    if (auto addr = prep::HeadBurnAddr(args)) head->imgbody.SetBurnAddr(*addr);
    head->UpdateRsv0DribbleCfg(static_cast<int>(args.dribble_dld_en));
    const std::uint32_t imgid = prep::ImgIdOf(args);
    head->imgbody.SetIdentifier(imgid);
    ImgLog().log(StrFormat("Update Image Body Hash  %s", trans(head->imgbody.hashv).c_str()));
    if (args.gpppkg == 1 && imgid == OBMIDENTIFIER) head->UpdateGpp();
    head->UpdateHashIH(static_cast<int>(args.ghash), is224);
    PublishHead(std::move(head));
    return 0;
}

} // namespace Image
