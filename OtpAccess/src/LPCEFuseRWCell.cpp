// The eFuse image: its layout, digest, parse and dump.
#include "OtpAccess/LPCEFuseRWCell.h"

#include <algorithm>
#include <stdexcept>

#include "Journal/LogMgr.h"
#include "SharedDefs/ShaDigest.h"
#include "SharedDefs/StrFormat.h"

namespace OtpAccess {

namespace {

// Offsets of the areas in the image.
constexpr std::size_t OffCtrlFlags = 0, OffCtrlDis = 1, OffTrim = 2, OffDCXO = 17, OffPlatBits = 18,
                      OffPlatSpare = 19, OffAppSpare = 24, OffPubkey = 40, OffBurnList = 104, OffHash = 116;
// The digest fills the reply after the raw areas. With the 148-byte reply and 116 raw bytes the
// tests use, that is 32 bytes, and it starts at OffHash.
constexpr std::size_t HashLen = EFuseReadRspCellLen - EFuseRawLen;

// At most n bytes from offset off of data, fewer (or none) where data ends.
Bytes Stretch(std::span<const std::uint8_t> data, std::size_t off, std::size_t n) {
    // An offset at or past the end gives an empty area. This check also keeps subspan from being
    // called with an offset beyond the data's size.
    if (off >= data.size()) return {};
    // The count is cut to what remains. For example, 130 bytes of data at offset 116 asking for 32
    // bytes yields 14.
    const auto part = data.subspan(off, std::min(n, data.size() - off));
    return Bytes(part.begin(), part.end());
}

// The value of the single byte at off; its absence fails the parse.
FieldInt ByteAt(std::span<const std::uint8_t> data, std::size_t off) {
    // The single-byte fields cannot be partial. A missing byte throws, which ends from_bytes and
    // leaves the fields parsed before it in place.
    if (off >= data.size())
        throw std::out_of_range(SharedDefs::StrFormat("efuse data has no byte at offset %zu", off));
    return data[off];
}

// An over-long area is cut to size, but a short one is written as it is, with no padding. A short
// area therefore shortens the output and moves every later offset.
void AppendCut(Bytes& out, const Bytes& area, std::size_t size) {
    out.insert(out.end(), area.begin(), area.begin() + static_cast<std::ptrdiff_t>(std::min(size, area.size())));
}

} // namespace

// Each record gets the owner's name, so its dump lines go under that logger. The byte areas start
// as zeros of their full size and the digest as HashLen zeros, so a new image serialises to all
// zeros until UpdateHash runs.
LPCEFuseRWCell::LPCEFuseRWCell(std::string ownerModName)
    : ModName(std::move(ownerModName)), tCtrlFlagBits(ModName), tCtrlDisBits(ModName), tHwTrim(ModName),
      tDCXO(ModName), tHWPlatBits(ModName), aHWPlatSpare(HwPlatSpareByteMaxSize, 0),
      aSwAppSpare(SwAppSpareByteMaxSize, 0), aECDSAPubkey(SwEcdsaByteMaxSize, 0), tEFuseBurnExist(ModName),
      HashValue(HashLen, 0) {}

// Parts are appended in layout order, so their sizes (1, 1, 15, 1, 1, 5, 16, 64, 12) land at the
// offsets above. If a record's to_bytes throws, nothing is returned.
Bytes LPCEFuseRWCell::raw_bytes() const {
    Bytes out;
    out.reserve(EFuseRawLen);
    for (const Bytes& part : {tCtrlFlagBits.to_bytes(), tCtrlDisBits.to_bytes(), tHwTrim.to_bytes(), tDCXO.to_bytes(),
                              tHWPlatBits.to_bytes()})
        out.insert(out.end(), part.begin(), part.end());
    AppendCut(out, aHWPlatSpare, HwPlatSpareByteMaxSize);
    AppendCut(out, aSwAppSpare, SwAppSpareByteMaxSize);
    AppendCut(out, aECDSAPubkey, SwEcdsaByteMaxSize);
    const Bytes burn = tEFuseBurnExist.to_bytes();
    out.insert(out.end(), burn.begin(), burn.end());
    return out;
}

// The digest covers only the raw bytes. If raw_bytes throws, HashValue keeps its old value.
void LPCEFuseRWCell::UpdateHash() { HashValue = SharedDefs::ShaDigest(raw_bytes()); }

// The stored HashValue is appended as it stands, not recomputed. After a field changes it stays
// stale until UpdateHash.
Bytes LPCEFuseRWCell::to_bytes() const {
    Bytes out = raw_bytes();
    out.insert(out.end(), HashValue.begin(), HashValue.end());
    return out;
}

// Data that is too short is logged but still parsed as far as it goes. For example, 100 bytes fill
// the areas up to a 60-byte key; the burn list then gets no bytes and throws, so the digest is
// left untouched.
void LPCEFuseRWCell::from_bytes(std::span<const std::uint8_t> data) {
    if (data.size() < EFuseReadRspCellLen)
        Journal::LogMgr::Instance().ModLog(ModName).logError(
            SharedDefs::StrFormat("efuse data len %zu, too short.", data.size()));
    tCtrlFlagBits.from_bytes(ByteAt(data, OffCtrlFlags));
    tCtrlDisBits.from_bytes(ByteAt(data, OffCtrlDis));
    tHwTrim.from_bytes(Stretch(data, OffTrim, OffDCXO - OffTrim));
    tDCXO.from_bytes(ByteAt(data, OffDCXO));
    tHWPlatBits.from_bytes(ByteAt(data, OffPlatBits));
    aHWPlatSpare = Stretch(data, OffPlatSpare, HwPlatSpareByteMaxSize);
    aSwAppSpare = Stretch(data, OffAppSpare, SwAppSpareByteMaxSize);
    aECDSAPubkey = Stretch(data, OffPubkey, SwEcdsaByteMaxSize);
    tEFuseBurnExist.from_bytes(Stretch(data, OffBurnList, OffHash - OffBurnList));
    HashValue = Stretch(data, OffHash, HashLen);
}

// Each depth level is four spaces; a depth of zero or below gives no indent.
void LPCEFuseRWCell::UpdateIndent(int depth) {
    IndDepth = depth;
    Indent = IndentOf(depth);
}

// The header uses the image's current indent. The reset that follows then loses that indent, so a
// second dump prints its header unindented.
void LPCEFuseRWCell::DumpValue(HashLine hash) {
    LogUnder(ModName, Indent + "LPCEFuseRWCell:");
    // The records print at fixed depths, whatever indent the image had.
    UpdateIndent(0);
    const int inner = IndDepth + 1;
    auto dump = [inner](auto& record) {
        record.UpdateIndent(inner);
        record.DumpValue();
    };
    dump(tCtrlFlagBits);
    dump(tCtrlDisBits);
    dump(tHwTrim);
    dump(tDCXO);
    dump(tHWPlatBits);
    // The three byte areas print one level in from the image header, at the same level as the
    // record headers.
    for (const char* area : {"aHWPlatSpare", "aSwAppSpare", "aECDSAPubkey"}) PrintObjVar(area);
    dump(tEFuseBurnExist);
    // The digest line is written only when asked for, giving 63 lines with it and 62 without.
    if (hash == HashLine::Dump) PrintObjVar("HashValue");
}

// Only the byte areas and the digest are found here. Any other name gives monostate, which the
// field printer logs as "PrintObjVar <name> failed".
FieldValue LPCEFuseRWCell::ValueOf(std::string_view name) const {
    if (name == "aHWPlatSpare") return aHWPlatSpare;
    if (name == "aSwAppSpare") return aSwAppSpare;
    if (name == "aECDSAPubkey") return aECDSAPubkey;
    if (name == "HashValue") return HashValue;
    return std::monostate{};
}

} // namespace OtpAccess
