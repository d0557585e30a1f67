// Body loading and download sizes: header and body into one byte string for
// the download, the transfer size of an image and the first dribble chunk.
#include <stdexcept>

#include "HeadBytes.h"
#include "Image/ImageInfo.h"
#include "ImageLog.h"
#include "ImgFiles.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/StrFormat.h"

namespace Image {

using SharedDefs::StrFormat;

namespace {
// Dribble download works in 64 KiB blocks. GetImgBodyDldDribLen takes the low 16 bits of the burn
// address as the offset inside one block.
constexpr std::uint64_t kDribbleBlock = 0x10000; // 64 KiB
}

int ImageInfo::LoadImage(const SharedDefs::ParaArgs& args) {
    if (!GuardBound("LoadImage")) return SharedDefs::ParameterError;
    std::string bodypath = GetBodyPath();
    if (!files::UsableOrLogged("LoadImage failed, src bin body path:", bodypath)) return SharedDefs::FileNotExistErr;
    HeadPtr head = GetImghd();
    // The body is read straight behind the header: the bytes every line
    // sends exist once.
    auto data = std::make_shared<Bytes>(head->to_bytes());
    // hdlen marks where the header ends inside data, so VerifyLoaded can check the body bytes
    // behind it against this header.
    const std::size_t hdlen = data->size();
    if (!files::AppendAll(bodypath, *data)) return SharedDefs::FileNotExistErr;

    // Only verified bytes are published: a line never sends a body that does
    // not match its header.
    int ret = VerifyLoaded(args, *head, *data, hdlen);
    if (ret == 0) {
        // The head and the bytes it was verified against are handed over in one call.
        PublishLoaded(std::move(head), std::move(data));
        SetLoadImgFlag(1);
    }
    return ret;
}

int ImageInfo::LoadImageFile(const SharedDefs::ParaArgs& args) {
    if (!GuardBound("LoadImageFile")) return SharedDefs::ParameterError;
    std::string bodypath = GetBodyPath();
    std::string headpath = GetHeadPath();
    if (!files::UsableOrLogged("LoadImageFile failed, src bin body path:", bodypath)) return SharedDefs::FileNotExistErr;
    if (!files::UsableOrLogged("LoadImageFile failed, head path:", headpath)) return SharedDefs::FileNotExistErr;
    auto headbytes = files::ReadAll(headpath);
    if (!headbytes) return SharedDefs::FileNotExistErr;
    auto head = ParseHeadBytes(*headbytes, headpath);
    if (!head) return SharedDefs::FileCheckErr;
    // The head-file bytes are moved in as the front of the download buffer rather than rebuilt
    // with to_bytes.
    auto data = std::make_shared<Bytes>(std::move(*headbytes));
    if (!files::AppendAll(bodypath, *data)) return SharedDefs::FileNotExistErr;
    // The header length comes from the parsed head, package included, not from the head file's
    // size.
    int ret = VerifyLoaded(args, *head, *data, head->lenth());
    if (ret == 0) PublishLoaded(std::move(head), std::move(data));
    return ret;
}

std::uint64_t ImageInfo::GetTotalSize() const {
    // An unbound flex choice image is sized without its body file: the length of a header without
    // a package plus the flex choice data size.
    if (ChkFlxChocInfoOnNoRaise() == 1 && ChkFlxChoiceBindCidSuc() == 0) {
        std::uint64_t n = ImageHead().lenth();
        std::uint64_t s = GetFlxChocUniDataSz();
        ImgLog().logError(StrFormat("GetTotalSize imgtype %s, bodysize GetFlxChocUniDataSz %llu",
                                    GetImgType().c_str(), static_cast<unsigned long long>(s)));
        return n + s;
    }
    std::string bodypath = GetBodyPath();
    auto size = SharedDefs::PathExists(bodypath) ? files::Size(bodypath) : std::nullopt;
    if (!size) {
        ImgLog().logError(StrFormat("GetImageSize failed, imgtype %s, src bin body path: %s does not exist",
                                    GetImgType().c_str(), bodypath.c_str()));
        // A missing or unsizable body yields 0 after the error line.
        return 0;
    }
    return GetImghd()->lenth() + *size;
}

std::uint64_t ImageInfo::GetImgBodyDldDribLen() const {
    ChkRaiseFlxChocOnNoBind();
    HeadPtr head = GetImghd();
    std::uint64_t len = 0;
    int enable = 1;
    if (head->reserved0.byte0_bit1_dribble_dld_en == 0) enable = 0;
    if (head->reserved0.byte0_bit1_dribble_cur_valid == 0) enable = 0;
    ImgLog().logDebug(StrFormat("DldDribbleEnable %d", enable));
    // Worked example: burnaddr 0x12345000 gives offset 0x5000. With both dribble bits set and
    // imagesize 0x20000, the first chunk is 0x10000 - 0x5000 = 0xB000 bytes, the rest of that
    // block. An address aligned to 64 KiB gives offset 0 and no first chunk.
    std::uint64_t offset = head->imgbody.burnaddr & 0xFFFF;
    if (offset != 0 && enable == 1) {
        // A body shorter than one block goes whole as the first chunk.
        len = head->imgbody.imagesize < kDribbleBlock ? head->imgbody.imagesize : kDribbleBlock - offset;
    }
    ImgLog().logDebug(StrFormat("DldDribbleLen %llu", static_cast<unsigned long long>(len)));
    return len;
}

int ImageInfo::ReCfgBodyPath(const std::string& bodypath) {
    // The path is checked before the lock is taken. On failure the old body path stays.
    if (!files::UsableOrLogged("ReConfigBodyPapth failed,  body path:", bodypath)) return SharedDefs::FileNotExistErr;
    std::lock_guard lk(mtx_);
    bodypath_ = bodypath;
    return 0;
}

} // namespace Image
