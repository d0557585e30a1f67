// Header files: loading a configured head file or generating the header for
// the burn flows, the genimghd tool's forced generation, and writing header
// files beside the body file.
#include <filesystem>
#include <stdexcept>

#include "HeadBytes.h"
#include "Image/ImageInfo.h"
#include "ImageLog.h"
#include "ImgFiles.h"
#include "SignKey.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/StrFormat.h"

namespace Image {

using SharedDefs::StrFormat;

std::string HeadBinPathFor(const std::string& bodypath) {
#ifdef _WIN32
    const char* seps = "/\\";
#else
    const char* seps = "/";
#endif
    std::size_t sep = bodypath.find_last_of(seps);
    std::size_t name = sep == std::string::npos ? 0 : sep + 1;
    std::size_t dot = bodypath.rfind('.');
    std::string stem = bodypath;
    // The extension starts at the last dot of the file name, unless only dots
    // stand before it (".hidden" has none).
    if (dot != std::string::npos && dot >= name &&
        bodypath.find_first_not_of('.', name) < dot)
        stem = bodypath.substr(0, dot);
    return stem + "_head.bin";
}

namespace {

// Writes a header file through the output door: a head never replaces a
// file of the run, the body and signed raw head it was made from included,
// unless the door's table lets its role there (genimghd's own configured head
// file). A failure is reported with its cause, as a write failure rather than
// a missing file.
int WriteHeadFile(const char* who, const SharedDefs::OutputClaim& out, const ImageHead& head,
                  const std::string& body, const std::string& sign_rawhd, const SharedDefs::ParaArgs& args) {
    const std::string& path = out.path;
    // The record's own files, whatever args names: a host's added image. The
    // write checks the file it opens against the same files.
    SharedDefs::OutputClaim claim = out;
    claim.record = &args;
    claim.inputs = {{body, SharedDefs::InputRole::ImageBody, out.entry},
                    {sign_rawhd, SharedDefs::InputRole::RawHead, out.entry}};
    bool refused = false;
    std::string failure = SharedDefs::ClaimOutput(claim);
    if (failure.empty()) failure = files::WriteAtomic(claim, head.to_bytes(), refused);
    else refused = true;
    if (failure.empty()) return 0;
    if (refused) {
        ImgLog().logError(StrFormat("%s refused, header file %s", who, failure.c_str()));
        return SharedDefs::ParameterError;
    }
    ImgLog().logError(StrFormat("%s cannot write header file %s: %s", who, path.c_str(), failure.c_str()));
    return SharedDefs::FileWriteErr;
}

} // namespace

int ImageInfo::GenImghd(const SharedDefs::ParaArgs& args) {
    if (args.imgid.value_or(0) == FLEXIDENTIFIER) {
        // Flex and package flex images: always generated, never from or to a file.
        int ret = GenImgHdBuf(args);
        if (ret == 0) SetGenImgHdFlag(1);
        return ret;
    }

    std::string headpath = GetHeadPath();
    if (HeadFromFile()) {
        ImgLog().logDebug("GenImghd Branch1");
        if (!files::UsableOrLogged("genimghd failed, head path:", headpath)) return SharedDefs::FileNotExistErr;
        auto bytes = files::ReadAll(headpath);
        if (!bytes) return SharedDefs::FileNotExistErr;
        auto head = ParseHeadBytes(*bytes, headpath);
        if (!head) return SharedDefs::FileCheckErr;

        if (const int ret = CheckBl2HeadAddr(*head)) return ret;
        // A section that gives no burn address takes the head's, the one
        // the board burns to.
        if (GetBurnAddr() == 0 && head->imgbody.burnaddr != 0) {
            SetBurnAddr(head->imgbody.burnaddr);
            ImgLog().log(StrFormat("genimghd burn address 0x%x taken from head path %s", head->imgbody.burnaddr,
                                   headpath.c_str()));
        }
        PublishHead(std::move(head));
        ImgLog().log(StrFormat("genimghd load buf from head path: %s exist", headpath.c_str()));
        SetGenImgHdFlag(1);
        return 0;
    }

    ImgLog().logDebug("GenImghd Branch2");
    int ret = GenImgHdBuf(args);
    if (ret != 0) return ret;
    if (!args.genhead) {
        GenHeadBinSkip(*GetImghd());
    } else if (*args.genhead != 0) {
        ret = GenHeadBin(*GetImghd(), args);
        if (ret != 0) return ret;
    }
    // Once generated, the header serves every later burn of this record; with
    // genhead 0 it is simply not written to a file.
    SetGenImgHdFlag(1);
    return 0;
}

int ImageInfo::CheckBl2HeadAddr(const ImageHead& head) const {
    if (head.imgbody.imageid != OBSIDENTIFIER) return 0;
    std::uint32_t addr = head.GetSecBl2BnHdAdFrRsv1();
    // A normal header, the one header generation makes and the burn sends
    // when it makes the header itself, carries its mark where a secure header
    // carries the head address: nothing to check unless the check is asked for.
    if (GetBl2HdAddrChkFlag() == 0 && head.IsNormalBl2RamHd()) {
        ImgLog().logDebug("genimghd bl2 normal RAM header, bl2_headaddr_check_flag0, no check");
    } else if (GetBl2HdAddrChkFlag() == 0 && addr == 0) {
        ImgLog().logDebug(StrFormat("genimghd bl2_headaddr_check_flag0, bl2_sec_burn_headaddr %x, no check", addr));
    } else if (ImageHead::ChkSecBl2BnHdAdValidFrRsv1(addr) == 0) {
        ImgLog().logError(StrFormat("genimghd ChkSecBl2BnHdAdValidFrRsv1 bl2 burn_headaddr:0x%x invalid ", addr));
        // The flag is for secure heads made elsewhere; the tool's own heads
        // carry the normal mark (0x80000000) where that address would be.
        SharedDefs::NoteConfigRefusal(
            StrFormat("bootld2 head file %s: head address 0x%x invalid, [bootld2] headaddr_check_flag = 1 asks for "
                      "one",
                      GetHeadPath().c_str(), addr),
            "the flag is for secure heads made elsewhere: set [bootld2] headaddr_check_flag = 0 for a head genimghd "
            "made, or give a head whose head address is a non-zero multiple of 0x100 below 0x80000000",
            SharedDefs::FileCheckErr);
        return SharedDefs::FileCheckErr;
    } else {
        ImgLog().log(StrFormat("genimghd GetSecBl2BnHdAdFrRsv1 burn_headaddr:0x%x", addr));
    }
    return 0;
}

int ImageInfo::CheckHeadKeys(const SharedDefs::ParaArgs& args, std::uint32_t imgid) const {
    if (GetGenImgHdFlag() == 1 || HeadFromFile()) return 0;
    // The header generation itself says when it leaves the image unsigned.
    return signkey::Resolve(args, imgid, false).code;
}

int ImageInfo::GenHeadBin(const ImageHead& imghd, const SharedDefs::ParaArgs& args) {
    return WriteHeadBin(imghd, args, SharedDefs::OutputRole::BurnHead);
}

std::string ImageInfo::HeadFileTheBurnWrites(const SharedDefs::ParaArgs& args) const {
    if (!args.genhead || *args.genhead == 0 || GetGenImgHdFlag() == 1 || HeadFromFile() ||
        GetImgId() == FLEXIDENTIFIER)
        return "";
    const std::string body = GetBodyPath();
    return body.empty() ? "" : HeadBinPathFor(body);
}

int ImageInfo::WriteHeadBin(const ImageHead& imghd, const SharedDefs::ParaArgs& args, SharedDefs::OutputRole role) {
    if (!GuardBound("GenHeadBin")) return SharedDefs::ParameterError;
    std::string bodypath = GetBodyPath();
    std::string path = HeadBinPathFor(bodypath);
    ImgLog().log(StrFormat("GenHeadBin bodypath %s", bodypath.c_str()));
    if (int ret = WriteHeadFile("GenHeadBin", {path, role, GetImgType()}, imghd, bodypath, GetSignRawHd(), args))
        return ret;
    {
        std::lock_guard lk(mtx_);
        headpath_ = path;
    }
    ImgLog().log(StrFormat("GenHeadBin %s success", path.c_str()));
    return 0;
}

int ImageInfo::GenHeadBinSkip(const ImageHead&) {
    ImgLog().log("GenHeadBin skip");
    return 0;
}

int ImageInfo::GenImghdForce(const SharedDefs::ParaArgs& args,
                             const std::function<int(const std::string& headfile)>& mayWrite) {
    if (args.imgid.value_or(0) == FLEXIDENTIFIER) {
        ImgLog().log("genimghd skip,  file with imgid FLEXIDENTIFIER does not need genimghd file");
        return 0;
    }
    std::string sign_rawhd = GetSignRawHd();
    int ret;
    if (!sign_rawhd.empty()) {
        ImgLog().log(StrFormat("GenImgHdBufFRSign %s", sign_rawhd.c_str()));
        ret = GenImgHdBufFRSign(args);
    } else {
        ret = GenImgHdBuf(args);
    }
    if (ret != 0) return ret;

    HeadPtr head = GetImghd();
    const std::string headpath = GetHeadPath();
    bool toHeadPath = !headpath.empty();
    if (toHeadPath && files::IsDir(headpath)) {
        ImgLog().logWarn(StrFormat("path %s is dir, will be ignored!!!", headpath.c_str()));
        toHeadPath = false;
    } else if (toHeadPath) {
        const std::string folder = std::filesystem::absolute(headpath).parent_path().string();
        if (!files::IsDir(folder)) {
            ImgLog().logWarn(StrFormat("%s do not exist , will be ignored!!!", folder.c_str()));
            toHeadPath = false;
        }
    }
    if (mayWrite) {
        if (const int refused = mayWrite(toHeadPath ? headpath : HeadBinPathFor(GetBodyPath()))) return refused;
    }
    if (!toHeadPath) return WriteHeadBin(*head, args, SharedDefs::OutputRole::Head);
    if (int ret = WriteHeadFile("GenImghdForce", {headpath, SharedDefs::OutputRole::Head, GetImgType()}, *head,
                                GetBodyPath(), sign_rawhd, args))
        return ret;
    ImgLog().log(StrFormat("GenImghdForce file %s success", headpath.c_str()));
    return 0;
}

void ImageInfo::LoadImghd() {
    ChkRaiseFlxChocOnNoBind();
    DataPtr data = GetData();
    if (!data) throw std::runtime_error("LoadImghd: no image bytes loaded");
    auto head = ParseHeadBytes(*data, GetHeadPath());
    if (!head) throw std::runtime_error("LoadImghd: loaded bytes too short for the header");
    PublishHead(std::move(head));
}

} // namespace Image
