#pragma once
// The 148-byte eFuse image: the five flag and trim records, the platform and
// application spare bytes, the 64-byte ECDSA public key, the burn list and
// the SHA-256 of the first 116 bytes. The same bytes are an eFuse image file,
// the eFuse burn payload and the eFuse read reply's data. The record never
// touches a device or a file; its users read and write them.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "OtpAccess/FieldRecords.h"

namespace OtpAccess {

inline constexpr std::size_t HwPlatSpareByteMaxSize = 5;
inline constexpr std::size_t SwAppSpareByteMaxSize = 16;
inline constexpr std::size_t SwEcdsaByteMaxSize = 64;
// A whole image, and so an eFuse read reply's data.
inline constexpr std::size_t EFuseReadRspCellLen = 148;
// The image without its digest: what the digest covers.
inline constexpr std::size_t EFuseRawLen = 116;

// Whether a dump ends with the digest line (the generator's dump does not).
enum class HashLine { Dump, Omit };

class LPCEFuseRWCell {
public:
    // Logs under ownerModName, as do its field records.
    explicit LPCEFuseRWCell(std::string ownerModName);

    std::string ModName;
    CtrlFlagsClass tCtrlFlagBits;
    CtrlBurnDisClass tCtrlDisBits;
    HwTrimClass tHwTrim;
    HwDCXOClass tDCXO;
    HwPlatBitsClass tHWPlatBits;
    // Byte areas hold whatever was stored last; raw_bytes cuts a longer one
    // to its size and writes a shorter one as it stands.
    Bytes aHWPlatSpare;
    Bytes aSwAppSpare;
    Bytes aECDSAPubkey;
    EFuseBurnExist tEFuseBurnExist;
    Bytes HashValue; // stored digest; zero until UpdateHash or from_bytes
    std::string Indent;
    int IndDepth = 0;

    // The image without its digest (116 bytes when every area has its size).
    // Throws std::out_of_range for a burn-list field that is no byte.
    Bytes raw_bytes() const;
    // HashValue = SHA-256 of raw_bytes().
    void UpdateHash();
    // raw_bytes() and the stored digest, which is not recomputed.
    Bytes to_bytes() const;
    // Takes the image from the first 148 bytes of data, digest as it comes.
    // Shorter data logs "efuse data len %d, too short." at error level and
    // goes on: each area takes what is there, and a one-byte area or a trim
    // or burn-list stretch that runs out throws std::out_of_range, leaving
    // the areas before it parsed and the ones after it as they were.
    void from_bytes(std::span<const std::uint8_t> data);

    void UpdateIndent(int depth);
    void PrintObjVar(std::string_view name) const { OtpAccess::PrintObjVar(*this, name); }
    // The header, the records one level deeper, the three byte areas, the
    // burn list and (unless omitted) the digest: 63 lines with the digest.
    void DumpValue(HashLine hash = HashLine::Dump);

    // The byte area or digest called name, or nothing.
    FieldValue ValueOf(std::string_view name) const;
};

} // namespace OtpAccess
