#pragma once
// The 272-byte image header, little-endian, optionally followed by a boot patch
// package:
//     0 verinfo (16)        16 imgnum            20 ctlinfo (4)
//    24 reserved0 flags     28 reserved1         32 hashih (32)
//    64 imgbody (192)      256 reservearea (16)  272 gpppkg (ReservedAreaSize)
// The package is part of the header exactly when the reserved-area descriptor
// carries WTPRESERVEDAREAID and a non-zero size. No setter refreshes the
// header digest: UpdateHashIH runs last, after every other change.
// A header is a plain value: copies share nothing.
#include "Image/BodyDesc.h"
#include "Image/ByteHelpers.h"
#include "Image/FlagWord.h"
#include "Image/HeadRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Image {

class ImageHead {
public:
    static constexpr std::size_t HeadSize = 272;
    static constexpr std::size_t HashSize = 32;
    static constexpr std::int64_t MaxAgBaud = 3200000;

    VersionInfo verinfo;
    std::uint32_t imgnum = 1;
    CtlInfo ctlinfo;
    ImageHeadReserve0 reserved0;
    // Bits 0-23: burn address of a secure second-stage bootloader header in
    // units of 256 bytes; bits 24-31 are kept as they are.
    std::uint32_t reserved1 = 0;
    std::array<std::uint8_t, HashSize> hashih{};
    ImagebodyInfo imgbody;
    ReservedArea reservearea;
    std::optional<Bytes> gpppkg;

    // 272 bytes, plus the package when the descriptor announces one.
    Bytes to_bytes() const;
    // Refills every field from a serialised header; bytes behind the header
    // and its package are ignored, and a package cut short by the end of the
    // buffer is taken as far as it goes. Values are not checked. Throws
    // std::out_of_range on fewer than 272 bytes, changing nothing.
    void from_bytes(std::span<const std::uint8_t> data);
    // Length of to_bytes().
    std::size_t lenth() const;
    // The bytes a serialised header at the front of data takes: 272, plus the
    // patch package its reserved-area descriptor announces. 272 for fewer.
    static std::size_t BytesNeeded(std::span<const std::uint8_t> data);

    const std::array<std::uint8_t, ImagebodyInfo::SignSize>& GetEcdsaSign() const {
        return imgbody.GetEcdsaSign();
    }

    // Marks a normal second-stage bootloader RAM header; returns the new reserved1.
    std::uint32_t SetNornamlBl2RamHdFlgToRsv1();
    // Whether reserved1 carries that mark where a secure header carries its
    // head burn address.
    bool IsNormalBl2RamHd() const;
    std::uint32_t GetSecBl2BnHdAdFrRsv1() const;
    // 1 when the address is usable as a secure head burn address: not 0, bit 31 clear.
    static int ChkSecBl2BnHdAdValidFrRsv1(std::int64_t burn_headaddr);

    // Agent baud rate: 0 clears the word; 1..3,200,000 sets 0x8000 + rate/100.
    // Other rates are refused with ParameterError and change nothing.
    int SetBaud(std::int64_t agbaud);
    std::uint16_t GetBaud() const;

    // Embeds the default boot patch package and announces it in reservearea.
    // Throws std::invalid_argument when the package builder yields nothing.
    void UpdateGpp();

    // Fits a digest to the 32-byte field: with is224 it must be 28 bytes and
    // gets 4 zero bytes (std::invalid_argument otherwise); else unchanged.
    Bytes ShaBytesOverWrite(std::span<const std::uint8_t> sha_bytes, bool is224) const;

    // Dribble bits of the flag word from the switch and the burn address; with
    // burn address 0 it warns and changes nothing.
    void UpdateRsv0DribbleCfg(int dld_dribble_en);

    // hashtype 1 -> 0xAA, 2 -> 0xDD, else 0xEE into ctlinfo; then hashih = SHA-256
    // (or SHA-224 + 4 zero bytes with is224) of to_bytes() with hashih zeroed.
    void UpdateHashIH(int hashtype, bool is224);
    // As UpdateHashIH, but the digest input has bytes 20 to 31 zeroed too.
    void UpdSignAgHashIHStubTest(int hashtype, bool is224);

private:
    bool CarriesPackage() const;
    void StoreHeadDigest(std::span<const std::uint8_t> input, bool is224);
};

} // namespace Image
