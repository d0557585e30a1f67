#pragma once
// The 192-byte image body descriptor (header offset 64):
//   0 imageid, 4 burnaddr, 8 loadaddr, 12 imagesize (32-bit words),
//   16 control-word slot (boot-ROM word, else agent word, else reserve0),
//   20 reserve1_3, 32 hashv, 64 ecdsasign, 128 pubkey.
// Every byte field has a fixed size, so the descriptor is always 192 bytes.
// At most one control word is set at a time.
#include "Image/ByteHelpers.h"
#include "Image/CtrlWords.h"
#include "Image/ImageConsts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Image {

class ImagebodyInfo {
public:
    static constexpr std::size_t Size = 192;
    static constexpr std::size_t HashSize = 32;
    static constexpr std::size_t SignSize = 64;
    static constexpr std::size_t PubkeySize = 64;

    std::uint32_t imageid = OBMIDENTIFIER;
    std::uint32_t burnaddr = 0;
    std::uint32_t loadaddr = 0x04010000;
    std::uint32_t imagesize = 0;
    std::array<std::uint8_t, 4> reserve0{};
    std::array<std::uint8_t, 12> reserve1_3{};
    // SHA-256, or SHA-224 followed by 4 zero bytes.
    std::array<std::uint8_t, HashSize> hashv{};
    // r then s, little-endian, 32 bytes each or 28 each plus 8 zero bytes.
    std::array<std::uint8_t, SignSize> ecdsasign{};
    // X then Y, little-endian, 32 bytes each or 28 each plus 8 zero bytes.
    std::array<std::uint8_t, PubkeySize> pubkey{};
    BRDldUpgCtrl tBRDldUpgCtrl;
    int bBRDldUpgCtrlSetFlag = 0; // the word takes the slot only while this is 1
    AgDldUpgCtrl tAgDldUpgCtrl;
    int bAgDldUpgCtrlSetFlag = 0;

    // Throws std::out_of_range when the control word in the slot cannot be written.
    Bytes to_bytes() const;
    // Reads the first 192 bytes; the slot goes to reserve0, the control words
    // and their flags stay as they are. Throws std::out_of_range on fewer
    // bytes, changing nothing.
    void from_bytes(std::span<const std::uint8_t> data);
    std::size_t lenth() const { return Size; }

    const std::array<std::uint8_t, SignSize>& GetEcdsaSign() const { return ecdsasign; }

    // Store exactly-sized material; a wrong length throws std::invalid_argument.
    void SetHashValue(std::span<const std::uint8_t> hashv);
    void SetSign(std::span<const std::uint8_t> sign);
    void SetPubkey(std::span<const std::uint8_t> pubkey);

    // Fits a public key to the 64-byte field without storing it: with
    // curve256_or_224 true (curve "curve_224") the key must be 56 bytes and gets
    // 8 zero bytes appended (std::invalid_argument otherwise); else it is
    // returned unchanged.
    Bytes PubKeyBytesOverWrite(std::span<const std::uint8_t> pubkey_bytes, bool curve256_or_224) const;

    void SetIdentifier(std::uint32_t id) { imageid = id; }
    std::uint32_t GetIdentifier() const { return imageid; }
    void SetBurnAddr(std::uint32_t addr) { burnaddr = addr; }
    std::uint32_t GetBurnAddr() const { return burnaddr; }

    // SetFlag 1 installs the given word (refused with ParameterError while the
    // other kind is set with flag 1, or when no word is given); SetFlag 0
    // clears the held word. Returns 0 or ParameterError.
    int SetBRDldUpgCtrl(const std::optional<BRDldUpgCtrl>& word, int SetFlag);
    int SetAgDldUpgCtrl(const std::optional<AgDldUpgCtrl>& word, int SetFlag);
    // Takes the agent word's arguments and does nothing.
    void SetAgUpgCtrl(const std::optional<AgDldUpgCtrl>& word, int SetFlag);
};

} // namespace Image
