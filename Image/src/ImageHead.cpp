/*
 * Builds, serializes and parses the image header: fixed records followed by an optional patch
 * package that the reserved-area descriptor announces. to_bytes, lenth and from_bytes all ask
 * CarriesPackage whether the package follows, so the byte count and the bytes agree. UpdateGpp
 * installs the package and UpdateHashIH digests the finished bytes into hashih, so any field
 * changed after the digest leaves it stale. reserved1 carries either the normal mark or a head
 * address in its low 24 bits.
 */
#include "Image/ImageHead.h"

#include "ImageLog.h"
#include "PokeScript/PatchSequences.h"
#include "RecordChecks.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/ShaDigest.h"

#include <algorithm>
#include <stdexcept>

namespace Image {

using SharedDefs::PutBytes;
using SharedDefs::PutLe32;
using SharedDefs::StrFormat;

namespace {

constexpr std::size_t Sha224Size = 28;
constexpr std::uint32_t NormalBl2RamHdFlag = 0x800000;
constexpr std::uint32_t DribbleAlignMask = 0xFFFF; // 64 KiB

// Maps the requested hash type to the byte stored in ctlinfo.hashtype: 1 gives 0xAA, 2 gives 0xDD,
// and anything else gives 0xEE.
std::uint8_t HashTypeByte(int hashtype) {
    switch (hashtype) {
    case 1: return 0xAA;
    case 2: return 0xDD;
    default: return 0xEE;
    }
}

} // namespace

bool ImageHead::CarriesPackage() const {
    // Both a non-zero size and the package ID are needed. A descriptor with the ID but size 0
    // carries nothing.
    return reservearea.ReservedAreaSize != 0 && reservearea.ReservedAreaId == WTPRESERVEDAREAID;
}

Bytes ImageHead::to_bytes() const {
    Bytes out;
    out.reserve(lenth());
    PutBytes(out, verinfo.to_bytes());
    PutLe32(out, imgnum);
    PutBytes(out, ctlinfo.to_bytes());
    PutBytes(out, reserved0.to_bytes());
    PutLe32(out, reserved1);
    PutBytes(out, hashih);
    PutBytes(out, imgbody.to_bytes());
    PutBytes(out, reservearea.to_bytes());
    // A package held in gpppkg is left out unless the descriptor announces one, which keeps the
    // bytes in step with lenth.
    if (CarriesPackage() && gpppkg)
        PutBytes(out, *gpppkg);
    return out;
}

void ImageHead::from_bytes(std::span<const std::uint8_t> data) {
    RequireBytes("ImageHead", data, HeadSize);
    verinfo.from_bytes(data.subspan(0, VersionInfo::Size));
    imgnum = getint32(data.subspan(16));
    ctlinfo.from_bytes(data.subspan(20, CtlInfo::Size));
    reserved0.from_bytes(data.subspan(24, 4));
    reserved1 = getint32(data.subspan(28));
    std::copy_n(data.begin() + 32, HashSize, hashih.begin());
    imgbody.from_bytes(data.subspan(64, ImagebodyInfo::Size));
    reservearea.from_bytes(data.subspan(256, ReservedArea::Size));
    if (CarriesPackage()) {
        const auto rest = data.subspan(HeadSize);
        // The package is clipped to the bytes present. ParseHeadBytes already refuses input
        // shorter than BytesNeeded, so on that path the clip never cuts.
        const auto len = std::min<std::size_t>(reservearea.ReservedAreaSize, rest.size());
        gpppkg = Bytes(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(len));
    }
}

std::size_t ImageHead::lenth() const {
    return HeadSize + (CarriesPackage() && gpppkg ? gpppkg->size() : 0);
}

std::size_t ImageHead::BytesNeeded(std::span<const std::uint8_t> data) {
    if (data.size() < HeadSize) return HeadSize;
    // The reserved-area descriptor is the last record of the header.
    ReservedArea area;
    // Only the ID is tested here, not the size. With the ID and size 0, this and CarriesPackage
    // give the same length.
    area.from_bytes(data.subspan(HeadSize - ReservedArea::Size));
    return HeadSize + (area.ReservedAreaId == WTPRESERVEDAREAID ? area.ReservedAreaSize : 0);
}

std::uint32_t ImageHead::SetNornamlBl2RamHdFlgToRsv1() {
    reserved1 = (reserved1 & 0xFF000000) | NormalBl2RamHdFlag;
    return reserved1;
}

bool ImageHead::IsNormalBl2RamHd() const { return (reserved1 & 0xFFFFFF) == NormalBl2RamHdFlag; }

// The low 24 bits give the address in units of 0x100: 0x000123 gives 0x12300. The normal mark
// 0x800000 gives 0x80000000, which ChkSecBl2BnHdAdValidFrRsv1 rejects because bit 31 is set.
std::uint32_t ImageHead::GetSecBl2BnHdAdFrRsv1() const { return (reserved1 & 0xFFFFFF) << 8; }

int ImageHead::ChkSecBl2BnHdAdValidFrRsv1(std::int64_t burn_headaddr) {
    return burn_headaddr != 0 && (burn_headaddr & 0x80000000) == 0 ? 1 : 0;
}

int ImageHead::SetBaud(std::int64_t agbaud) {
    if (agbaud == 0) {
        ctlinfo.baudratectrl = 0;
        return 0;
    }
    // The rate field holds 15 bits of 100 baud; refuse what it cannot carry
    // instead of writing a wrapped rate.
    if (agbaud > MaxAgBaud) {
        ImgLog().logError(StrFormat("SetBaud agbaud %lld large than 3200000", static_cast<long long>(agbaud)));
        return SharedDefs::ParameterError;
    }
    if (agbaud < 0) {
        ImgLog().logError(StrFormat("SetBaud agbaud %lld negative", static_cast<long long>(agbaud)));
        return SharedDefs::ParameterError;
    }
    ImgLog().log(StrFormat("SetBaud %lld", static_cast<long long>(agbaud)));
    // Bit 15 is set and the low 15 bits hold the rate in units of 100 baud. For example, 115200
    // gives 1152 = 0x480, which is stored as 0x8480.
    ctlinfo.baudratectrl = static_cast<std::uint16_t>(0x8000 + ((agbaud / 100) & 0x7FFF));
    return 0;
}

std::uint16_t ImageHead::GetBaud() const {
    ImgLog().log(StrFormat("GetBaudCtrl 0x%x", static_cast<unsigned>(ctlinfo.baudratectrl)));
    return ctlinfo.baudratectrl;
}

void ImageHead::UpdateGpp() {
    gpppkg = PokeScript::GppTest();
    if (gpppkg->empty())
        throw std::invalid_argument("UpdateGpp: no general package info");
    reservearea.ReservedAreaId = WTPRESERVEDAREAID;
    reservearea.ReservedAreaSize = static_cast<std::uint32_t>(gpppkg->size());
    ImgLog().log(StrFormat("UpdateGpp size %u", static_cast<unsigned>(reservearea.ReservedAreaSize)));
}

Bytes ImageHead::ShaBytesOverWrite(std::span<const std::uint8_t> sha_bytes, bool is224) const {
    Bytes out(sha_bytes.begin(), sha_bytes.end());
    // A SHA-224 digest must be exactly 28 bytes and is padded with zeros to HashSize. A SHA-256
    // digest goes through unchanged, with no length check.
    if (!is224)
        return out;
    if (sha_bytes.size() != Sha224Size)
        throw std::invalid_argument(StrFormat("imghd sha_bytes %zu not match 224", sha_bytes.size()));
    out.resize(HashSize, 0);
    ImgLog().logDebug("imghd hash is224, pad zero bytes ");
    return out;
}

void ImageHead::UpdateRsv0DribbleCfg(int dld_dribble_en) {
    // This must follow SetBurnAddr: with burnaddr 0 the dribble settings are left as they were.
    // Otherwise, disabled gives (0,1), enabled with an address not aligned to 64 KiB gives (1,1),
    // and an aligned address gives (1,0).
    if (imgbody.burnaddr == 0) {
        ImgLog().logWarn("UpdateDribbleCfg before burnaddr config");
        return;
    }
    if (dld_dribble_en == 0)
        reserved0.update_dribble_cfg(0, 1);
    else if (imgbody.burnaddr & DribbleAlignMask)
        reserved0.update_dribble_cfg(1, 1);
    else
        reserved0.update_dribble_cfg(1, 0);
}

void ImageHead::StoreHeadDigest(std::span<const std::uint8_t> input, bool is224) {
    const Bytes fitted = ShaBytesOverWrite(SharedDefs::ShaDigest(input, is224), is224);
    std::copy_n(fitted.begin(), HashSize, hashih.begin());
    ImgLog().log("Update Image Head Hash  " + trans(hashih));
}

void ImageHead::UpdateHashIH(int hashtype, bool is224) {
    // The hash field is zeroed and the hash type set before to_bytes runs. The digest therefore
    // covers the header with its own field blank and the new type included.
    hashih.fill(0);
    ctlinfo.hashtype = HashTypeByte(hashtype);
    StoreHeadDigest(to_bytes(), is224);
}

void ImageHead::UpdSignAgHashIHStubTest(int hashtype, bool is224) {
    hashih.fill(0);
    ctlinfo.hashtype = HashTypeByte(hashtype);
    // Control info, flag word and reserved1 count as zero in this digest.
    Bytes input = verinfo.to_bytes();
    PutLe32(input, imgnum);
    // These 12 zero bytes stand where ctlinfo, reserved0 and reserved1 sit in to_bytes, so the
    // input keeps the real header's length and offsets. The hash type set above is not part of
    // this digest.
    input.insert(input.end(), 12, 0);
    PutBytes(input, hashih);
    PutBytes(input, imgbody.to_bytes());
    PutBytes(input, reservearea.to_bytes());
    if (CarriesPackage() && gpppkg)
        PutBytes(input, *gpppkg);
    StoreHeadDigest(input, is224);
}

} // namespace Image
