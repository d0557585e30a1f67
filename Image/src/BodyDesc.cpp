/*
 * Serialises and parses the image body record: the id, burn address, load address and size as
 * little-endian 32-bit words, then one slot that holds whichever download control word is flagged,
 * then the reserve, hash, signature and public key arrays. from_bytes reads fields in the same
 * order as to_bytes. It brings the control slot back only as raw reserve0 bytes and restores
 * neither word nor flag. The hash, signature and key setters accept only spans of exactly the
 * field's length. The two control-word setters refuse to flag BRDldUpgCtrl and AgDldUpgCtrl at the
 * same time.
 */
#include "Image/BodyDesc.h"

#include "ImageLog.h"
#include "RecordChecks.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

#include <algorithm>
#include <stdexcept>

namespace Image {

using SharedDefs::PutBytes;
using SharedDefs::PutLe32;
using SharedDefs::StrFormat;

namespace {

// The only public key length PubKeyBytesOverWrite accepts when its curve flag is set.
constexpr std::size_t P224KeySize = 56;

// Copies only when the span length equals N exactly; a shorter or longer span throws before any
// byte is written, so the field keeps its old contents.
template <std::size_t N>
void StoreExact(const char* what, std::array<std::uint8_t, N>& field,
                std::span<const std::uint8_t> value) {
    if (value.size() != N)
        throw std::invalid_argument(StrFormat("imgbd %s %zu bytes, %zu expected", what, value.size(), N));
    std::copy(value.begin(), value.end(), field.begin());
}

// Takes the next N bytes and moves the caller's span past them. It does no length check of its
// own, so from_bytes depends on RequireBytes having checked Size first.
template <std::size_t N>
void Take(std::array<std::uint8_t, N>& field, std::span<const std::uint8_t>& data) {
    std::copy_n(data.begin(), N, field.begin());
    data = data.subspan(N);
}

} // namespace

Bytes ImagebodyInfo::to_bytes() const {
    Bytes out;
    PutLe32(out, imageid);
    PutLe32(out, burnaddr);
    PutLe32(out, loadaddr);
    PutLe32(out, imagesize);
    // The BRDldUpgCtrl flag is tested first. Because the setters never let both flags be 1, at
    // most one word fills this slot; with neither flagged, reserve0 goes out as stored.
    if (bBRDldUpgCtrlSetFlag == 1)
        PutBytes(out, tBRDldUpgCtrl.to_bytes());
    else if (bAgDldUpgCtrlSetFlag == 1)
        PutBytes(out, tAgDldUpgCtrl.to_bytes());
    else
        PutBytes(out, reserve0);
    PutBytes(out, reserve1_3);
    PutBytes(out, hashv);
    PutBytes(out, ecdsasign);
    PutBytes(out, pubkey);
    return out;
}

// Reads the four words at offsets 0, 4, 8 and 12. It then drops those 16 bytes and takes the
// arrays in serialisation order.
void ImagebodyInfo::from_bytes(std::span<const std::uint8_t> data) {
    RequireBytes("ImagebodyInfo", data, Size);
    imageid = getint32(data);
    burnaddr = getint32(data.subspan(4));
    loadaddr = getint32(data.subspan(8));
    imagesize = getint32(data.subspan(12));
    data = data.subspan(16);
    Take(reserve0, data);
    Take(reserve1_3, data);
    Take(hashv, data);
    Take(ecdsasign, data);
    Take(pubkey, data);
}

void ImagebodyInfo::SetHashValue(std::span<const std::uint8_t> value) { StoreExact("hashv", hashv, value); }

void ImagebodyInfo::SetSign(std::span<const std::uint8_t> value) { StoreExact("ecdsasign", ecdsasign, value); }

void ImagebodyInfo::SetPubkey(std::span<const std::uint8_t> value) { StoreExact("pubkey", pubkey, value); }

// With the flag false, the key comes back unchanged whatever its length. With it true, only a
// 56-byte key is accepted, and the resize appends zero bytes up to PubkeySize.
Bytes ImagebodyInfo::PubKeyBytesOverWrite(std::span<const std::uint8_t> pubkey_bytes,
                                          bool curve256_or_224) const {
    Bytes out(pubkey_bytes.begin(), pubkey_bytes.end());
    if (!curve256_or_224)
        return out;
    if (pubkey_bytes.size() != P224KeySize)
        throw std::invalid_argument(StrFormat("imgbd pubkey_org %zu not match 448", pubkey_bytes.size()));
    out.resize(PubkeySize, 0);
    ImgLog().logDebug("imgbd hash is224 , pad zero bytes ");
    return out;
}

// A SetFlag of 0 clears the word and flag even while the agent word is flagged. Any other value
// needs a word. A nonzero flag other than 1 still stores the word, but to_bytes writes the word
// only when the flag is exactly 1.
int ImagebodyInfo::SetBRDldUpgCtrl(const std::optional<BRDldUpgCtrl>& word, int SetFlag) {
    if (bAgDldUpgCtrlSetFlag == 1 && SetFlag == 1) {
        ImgLog().logWarn("bAgDldUpgCtrlSetFlag 1, corrupt with bBRDldUpgCtrlSetFlag");
        return SharedDefs::ParameterError;
    }
    if (SetFlag == 0) {
        tBRDldUpgCtrl.clear();
    } else if (word) {
        tBRDldUpgCtrl = *word;
    } else {
        ImgLog().logWarn("SetBRDldUpgCtrl without a control word");
        return SharedDefs::ParameterError;
    }
    bBRDldUpgCtrlSetFlag = SetFlag;
    return 0;
}

// Mirrors SetBRDldUpgCtrl with the roles of the two words swapped.
int ImagebodyInfo::SetAgDldUpgCtrl(const std::optional<AgDldUpgCtrl>& word, int SetFlag) {
    if (bBRDldUpgCtrlSetFlag == 1 && SetFlag == 1) {
        ImgLog().logWarn("bBRDldUpgCtrlSetFlag 1, corrupt with bAgDldUpgCtrlSetFlag");
        return SharedDefs::ParameterError;
    }
    if (SetFlag == 0) {
        tAgDldUpgCtrl.clear();
    } else if (word) {
        tAgDldUpgCtrl = *word;
    } else {
        ImgLog().logWarn("SetAgDldUpgCtrl without a control word");
        return SharedDefs::ParameterError;
    }
    bAgDldUpgCtrlSetFlag = SetFlag;
    return 0;
}

void ImagebodyInfo::SetAgUpgCtrl(const std::optional<AgDldUpgCtrl>&, int) {}

} // namespace Image
