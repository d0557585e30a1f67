// Body verification: the loaded body against the header's body digest, or in
// external secure header mode the system image's burn address; and the same
// verdict on a pre-made header before the burn, from the body file.
#include <span>
#include <stdexcept>

#include "BodyDigest.h"
#include "Image/ImageInfo.h"
#include "ImageLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/ShaDigest.h"

namespace Image {

using SharedDefs::StrFormat;

int ImageInfo::VerifyImage(const SharedDefs::ParaArgs& args) const {
    if (!GuardBound("VerifyImage")) return SharedDefs::ParameterError;
    Loaded loaded = GetLoaded();
    if (!loaded.data) throw std::runtime_error("VerifyImage: no image bytes loaded");
    return VerifyLoaded(args, *loaded.head, *loaded.data, loaded.head->lenth());
}

std::optional<int> ImageInfo::VerifyWithoutDigest(const SharedDefs::ParaArgs& args, const ImageHead& head) const {
    if (args.extern_sec_head_used == 1) {
        std::uint32_t imgid = GetImgId();
        std::uint32_t burnaddr = GetBurnAddr();
        std::uint32_t headaddr = head.imgbody.GetBurnAddr();
        ImgLog().log(StrFormat("head bin file self.imgid 0x%x ", imgid));
        ImgLog().log(StrFormat("package burnaddr 0x%x", burnaddr));
        ImgLog().log(StrFormat("head bin file burnaddr 0x%x", headaddr));
        // A record without a burn address of its own (0, the key left out)
        // takes the head's: there is nothing to disagree with.
        if (imgid == DKBIDENTIFIER && burnaddr != 0 && burnaddr != headaddr) {
            ImgLog().logError(StrFormat("VerifyImage  extern_sec_head_used package burnaddr 0x%x", burnaddr));
            ImgLog().logError(StrFormat("head bin file burnaddr 0x%x not match", headaddr));
            return SharedDefs::SecBurnAddrCorruptError;
        }
        ImgLog().logDebug("VerifyImage  skip, extern_sec_head_used");
        return 0;
    }
    return std::nullopt;
}

int ImageInfo::CompareBodyDigest(const ImageHead& head, const Bytes& fbinhash) const {
    const auto& hashv = head.imgbody.hashv;
    if (std::equal(hashv.begin(), hashv.end(), fbinhash.begin(), fbinhash.end())) return 0;
    ImgLog().logError(StrFormat("VerifyImage failed, imghd.imgbody.hashv: %s != hash %s", trans(hashv).c_str(),
                                trans(fbinhash).c_str()));
    ImgLog().logError(
        StrFormat("VerifyImage failed, hash value  in %s used to verify does not match", GetHeadPath().c_str()));
    return SharedDefs::InvalidBodyKeyHashError;
}

int ImageInfo::VerifyLoaded(const SharedDefs::ParaArgs& args, const ImageHead& head,
                            const std::vector<std::uint8_t>& data, std::size_t hdsize) const {
    if (const auto verdict = VerifyWithoutDigest(args, head)) return *verdict;
    // The body digest is SHA-224 (padded to the 32-byte field) for
    // "curve_224", SHA-256 otherwise: the form header generation writes.
    int is224 = args.curve_type == "curve_224" ? 1 : 0;
    if (data.size() < hdsize) throw std::out_of_range("VerifyImage: loaded bytes shorter than the header");
    return CompareBodyDigest(
        head, ShaBytesOverWrite(SharedDefs::ShaDigest(std::span(data).subspan(hdsize), is224 == 1), is224));
}

int ImageInfo::CheckPremadeHead(const SharedDefs::ParaArgs& args, const ImageHead& head) const {
    if (!GuardBound("CheckPremadeHead")) return SharedDefs::ParameterError;
    if (const int ret = CheckBl2HeadAddr(head)) return ret;
    if (const auto verdict = VerifyWithoutDigest(args, head)) return *verdict;
    const int is224 = args.curve_type == "curve_224" ? 1 : 0;
    SharedDefs::FileDigest body;
    if (const int ret = DigestBodyForHead("VerifyImage", GetBodyPath(), is224 == 1, body)) return ret;
    return CompareBodyDigest(head, ShaBytesOverWrite(body.digest, is224));
}

} // namespace Image
