// Header generation and signing: hashes the body, signs the body digest with
// the bootloader or application key, and fills the header's burn address,
// dribble bits, boot ROM control, identifier, public key, patch package and,
// last, the header digest.
#include "BodyDigest.h"
#include "CurveKeys/Ecdsa.h"
#include "CurveKeys/KeyExport.h"
#include "CurveKeys/KeyLoad.h"
#include "Image/ImageInfo.h"
#include "ImageLog.h"
#include "ImgFiles.h"
#include "PrepArgs.h"
#include "SignKey.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/ShaDigest.h"

namespace Image {

using SharedDefs::StrFormat;

namespace {

// Key presence in pair mode: warns about each configured file that is missing.
void WarnMissingPair(const char* kind, const std::string& pub, const std::string& priv) {
    if (!pub.empty() && !SharedDefs::PathExists(pub))
        ImgLog().logWarn(StrFormat(" !!!!!warning %s public key file %s does not exist!!!!!", kind, pub.c_str()));
    if (!priv.empty() && !SharedDefs::PathExists(priv))
        ImgLog().logWarn(StrFormat(" !!!!!warning %s private key file %s does not exist!!!!!", kind, priv.c_str()));
}

int UnionKeyExists(const char* kind, const std::string& keyfile) {
    if (files::IsFile(keyfile)) return 1;
    ImgLog().logWarn(StrFormat(" !!!!!warning %s key file %s does not exist!!!!!", kind, keyfile.c_str()));
    return 0;
}

} // namespace

int ImageInfo::IsSysKeyExist(const SharedDefs::ParaArgs& args) const {
    if (args.use_key_union == 1) return UnionKeyExists("sys", args.keyfile);
    if (files::IsFile(args.pubkeyfile) && files::IsFile(args.privkeyfile)) return 1;
    WarnMissingPair("sys", args.pubkeyfile, args.privkeyfile);
    return 0;
}

int ImageInfo::IsBlKeyExist(const SharedDefs::ParaArgs& args) const {
    if (args.use_key_union == 1) return UnionKeyExists("bl", args.keyfilebl);
    if (files::IsFile(args.pubkeyfilebl)) return files::IsFile(args.privkeyfilebl) ? 1 : 0;
    WarnMissingPair("bl", args.pubkeyfilebl, args.privkeyfilebl);
    return 0;
}

int ImageInfo::GenImgHdBuf(const SharedDefs::ParaArgs& args) {
    if (!GuardBound("GenImgHdBuf")) return SharedDefs::ParameterError;
    std::string bodypath = GetBodyPath();
    if (!files::UsableOrLogged("genimghd failed, src bin body path:", bodypath)) return SharedDefs::FileNotExistErr;
    const bool is224 = prep::IsCurve224(args);
    // The body is read once, in chunks, and never held whole.
    SharedDefs::FileDigest body;
    if (int ret = DigestBodyForHead("genimghd", bodypath, is224, body)) return ret;
    // The burn refuses an image without a body; no header is made for one.
    if (body.size == 0) {
        ImgLog().logError(StrFormat("genimghd failed, body %s is empty", bodypath.c_str()));
        return SharedDefs::ImageSizeErr;
    }

    // Built off to the side; published only when complete.
    auto head = std::make_shared<ImageHead>();
    head->reserved0.set_is_sha224(is224 ? 1 : 0);
    const Bytes fbinhash = ShaBytesOverWrite(body.digest, is224 ? 1 : 0);

    const std::uint32_t imgid = prep::ImgIdOf(args);
    const signkey::SignKey signing = signkey::Resolve(args, imgid);
    if (signing.code != 0) return signing.code;
    const auto& key = signing.key;

    if (auto addr = prep::HeadBurnAddr(args)) head->imgbody.SetBurnAddr(*addr);
    head->UpdateRsv0DribbleCfg(static_cast<int>(args.dribble_dld_en));

    if (imgid == OBMIDENTIFIER) {
        head->imgbody.SetBRDldUpgCtrl(std::nullopt, 0);
        if (args.dld_upg_ctrl_valid == 1) {
            BRDldUpgCtrl ctrl;
            ctrl.SetWait100msCnt(args.dld_upg_connwait_100ms_cnt, args.dld_upg_ctrlwait_100ms_cnt);
            ImgLog().log("BRDldUpgCtrl valid");
            int ret = head->imgbody.SetBRDldUpgCtrl(ctrl, 1);
            if (ret != 0) {
                ImgLog().logError("genimghd SetBRDldUpgCtrl failed");
                return ret;
            }
        }
    }
    head->imgbody.SetIdentifier(imgid);
    if (GetImgId() == OBSIDENTIFIER) {
        head->SetNornamlBl2RamHdFlgToRsv1();
        ImgLog().log("genimghd SetNornamlBl2RamHdFlgToRsv1");
    }
    head->imgbody.SetHashValue(fbinhash);
    ImgLog().log(StrFormat("Update Image Body Hash  %s", trans(fbinhash).c_str()));

    if (key) {
        // e is the 32-byte digest field read little-endian; r and s go out
        // little-endian, w bytes each, padded to the 64-byte field.
        Bytes sign = CurveKeys::SignDigest(*key, fbinhash);
        sign.resize(ImagebodyInfo::SignSize, 0);
        head->imgbody.SetSign(sign);
        ImgLog().log(StrFormat("GenImgHdBuf ECC %s Sign:%s", key->curve().num_bytes == 28 ? "224" : "256",
                               trans(sign).c_str()));
        if (signing.apppub) head->imgbody.SetPubkey(head->imgbody.PubKeyBytesOverWrite(*signing.apppub, is224));
    }
    head->imgbody.imagesize = static_cast<std::uint32_t>(body.size);
    if (args.gpppkg == 1 && imgid == OBMIDENTIFIER) head->UpdateGpp();
    head->UpdateHashIH(static_cast<int>(args.ghash), is224);
    PublishHead(std::move(head));
    return 0;
}

} // namespace Image
