// The agent image header: loaded from a configured agent head file (with the
// QSPI pull-up bit and the agent baud rate applied), or built from the agent
// body with the AP and CP flash sizes in the agent download control word. It
// is hashed but never signed here.
#include <cstdio>
#include <exception>

#include "BodyDigest.h"
#include "HeadBytes.h"
#include "Image/ImageInfo.h"
#include "ImageLog.h"
#include "ImgFiles.h"
#include "PrepArgs.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/ShaDigest.h"
#include "StoreKinds/StorKinds.h"

namespace Image {

using SharedDefs::StrFormat;

namespace {

// The hash type selector that reproduces a header's hash-type byte.
int HashTypeOf(const ImageHead& head) {
    switch (head.ctlinfo.hashtype) {
    case 0xAA: return 1;
    case 0xDD: return 2;
    default: return 0;
    }
}

// The QSPI pull-up bit, set when configured; true when it was applied.
bool ApplyPullup(const SharedDefs::ParaArgs& args, ImageHead& head) {
    if (args.pullup_qspi == 0) return false;
    head.reserved0.set_pullup_qspi(1);
    ImgLog().log(StrFormat("pullup_qspi %d", static_cast<int>(args.pullup_qspi)));
    return true;
}

// The agent baud rate word, for the agent identifier when a rate is set.
// Sets applied when it touched the header; a refused rate is the result.
int ApplyBaud(const SharedDefs::ParaArgs& args, ImageHead& head, bool& applied) {
    if (args.agbaud == 0 || prep::ImgIdOf(args) != OBMIDENTIFIER) return 0;
    int ret = head.SetBaud(args.agbaud);
    if (ret == 0) applied = true;
    return ret;
}

} // namespace

int ImageInfo::GenAgImghd(const SharedDefs::ParaArgs& args) { return GenAgImgHdBuf(args); }

int ImageInfo::GenExtAgHdFileStub(const SharedDefs::ParaArgs&) { return 0; }

int ImageInfo::GenAgImgHdBuf(const SharedDefs::ParaArgs& args) {
    std::string bodypath = GetBodyPath();
    if (!files::UsableOrLogged("GenAgImgHdBuf failed, src bin body path:", bodypath)) return SharedDefs::FileNotExistErr;
    try {
        int ret = GenExtAgHdFileStub(args);
        if (ret != 0) ImgLog().logError(StrFormat("GenExtAgHdFileStub error %x", static_cast<unsigned>(ret)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        ImgLog().logError("GenExtAgHdFileStub except");
        return SharedDefs::UnknownExceptError;
    }
    const bool is224 = prep::IsCurve224(args);

    std::string headpath = GetHeadPath();
    if (HeadFromFile()) {
        ImgLog().logDebug("GenAgImgHdBuf Branch1");
        if (!files::UsableOrLogged("GenAgImgHdBuf failed, head path:", headpath)) return SharedDefs::FileNotExistErr;
        auto bytes = files::ReadAll(headpath);
        if (!bytes) return SharedDefs::FileNotExistErr;
        auto head = ParseHeadBytes(*bytes, headpath);
        if (!head) return SharedDefs::FileCheckErr;
        bool changed = ApplyPullup(args, *head);
        if (int ret = ApplyBaud(args, *head, changed); ret != 0) return ret;
        // A rewritten header needs its digest again; the file's hash type stays.
        if (changed) head->UpdateHashIH(HashTypeOf(*head), is224);
        ImgLog().log(StrFormat("GenAgImgHdBuf load buf from head path: %s exist", headpath.c_str()));
        PublishHead(std::move(head));
        SetGenImgHdFlag(1);
        return 0;
    }

    ImgLog().logDebug("GenAgImgHdBuf Branch2");
    SharedDefs::FileDigest body;
    if (int ret = DigestBodyForHead("GenAgImgHdBuf", bodypath, is224, body)) return ret;
    const Bytes digest = ShaBytesOverWrite(body.digest, is224 ? 1 : 0);
    auto head = std::make_shared<ImageHead>();
    ApplyPullup(args, *head);

    AgDldUpgCtrl ctrl;
    if (int ret = ctrl.SetAPFlhSize(args.ap_flash_size); ret != 0) {
        ImgLog().logError("genimghd SetAPFlhSzM failed");
        return ret;
    }
    int ret;
    if (StoreKinds::CheckOptStorCpFlashSup(args) == 1) {
        ret = ctrl.SetCPFlhSize(args.cp_flash_size);
    } else {
        if (args.opt_storage_list)
            ImgLog().log(StrFormat("genimghd opt_storage_list %s ", args.opt_storage_list->c_str()));
        ret = ctrl.SetCPFlhSize(0);
    }
    if (ret != 0) return ret;
    if (ret = head->imgbody.SetAgDldUpgCtrl(ctrl, 1); ret != 0) {
        ImgLog().logError("genimghd SetAgDldUpgCtrl failed");
        return ret;
    }
    head->imgbody.SetIdentifier(prep::ImgIdOf(args));
    head->imgbody.SetHashValue(digest);
    head->imgbody.imagesize = static_cast<std::uint32_t>(body.size);
    bool baudset = false;
    if (ret = ApplyBaud(args, *head, baudset); ret != 0) return ret;
    head->UpdateHashIH(static_cast<int>(args.ghash), is224);
    PublishHead(std::move(head));
    SetGenImgHdFlag(1);
    return 0;
}

} // namespace Image
