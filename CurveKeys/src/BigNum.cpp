/*
 * Wraps an OpenSSL BIGNUM with value semantics. Each BigNum owns one BIGNUM: copies duplicate it,
 * moves hand the pointer over, and the destructor clears the memory before freeing it. Byte
 * conversions go through OpenSSL's fixed-width little- and big-endian routines, and Hex is built
 * on the big-endian form.
 */
#include "CurveKeys/BigNum.h"

#include <openssl/bn.h>

#include <stdexcept>
#include <utility>

#include "OsslPtr.h"

namespace CurveKeys {

using detail::Ossl;

BigNum::BigNum() : bn_(Ossl(BN_new(), "BN_new")) {}

BigNum::BigNum(unsigned long value) : BigNum() { Ossl(BN_set_word(bn_, value), "BN_set_word"); }

BigNum::BigNum(const BigNum& other) : bn_(Ossl(BN_dup(other.bn_), "BN_dup")) {}

BigNum::BigNum(BigNum&& other) noexcept : bn_(std::exchange(other.bn_, nullptr)) {}

BigNum& BigNum::operator=(const BigNum& other) {
    // A moved-from target holds null, so a fresh BIGNUM is made before copying into it.
    if (this != &other) Ossl(BN_copy(bn_ ? bn_ : (bn_ = Ossl(BN_new(), "BN_new")), other.bn_), "BN_copy");
    return *this;
}

BigNum& BigNum::operator=(BigNum&& other) noexcept {
    // Swapping hands this object's old BIGNUM to other, whose destructor then clears and frees it.
    std::swap(bn_, other.bn_);
    return *this;
}

BigNum::~BigNum() { BN_clear_free(bn_); }

BigNum BigNum::FromLE(const Bytes& data) {
    BigNum v;
    Ossl(BN_lebin2bn(data.data(), static_cast<int>(data.size()), v.bn_), "BN_lebin2bn");
    return v;
}

BigNum BigNum::FromBE(const Bytes& data) {
    BigNum v;
    Ossl(BN_bin2bn(data.data(), static_cast<int>(data.size()), v.bn_), "BN_bin2bn");
    return v;
}

Bytes BigNum::ToLE(size_t width) const {
    // The width is checked first. For example, 0x1234 with width 4 gives 34 12 00 00, and with
    // width 1 it throws.
    if (NumBytes() > width) throw std::length_error("integer wider than " + std::to_string(width) + " bytes");
    Bytes out(width);
    if (width) Ossl(BN_bn2lebinpad(bn_, out.data(), static_cast<int>(width)) >= 0, "BN_bn2lebinpad");
    return out;
}

Bytes BigNum::ToBE(size_t width) const {
    if (NumBytes() > width) throw std::length_error("integer wider than " + std::to_string(width) + " bytes");
    Bytes out(width);
    if (width) Ossl(BN_bn2binpad(bn_, out.data(), static_cast<int>(width)) >= 0, "BN_bn2binpad");
    return out;
}

std::string BigNum::Hex() const {
    // Zero has NumBytes 0, so the hex string is empty and the npos branch gives "0". For 0x0a, the
    // single byte "0a" is trimmed to "a".
    std::string hex = bytes_to_hexstring(ToBE(NumBytes()));
    size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? "0" : hex.substr(first);
}

bool BigNum::IsZero() const { return BN_is_zero(bn_); }

size_t BigNum::NumBytes() const { return static_cast<size_t>(BN_num_bytes(bn_)); }

bool operator==(const BigNum& a, const BigNum& b) { return BN_cmp(a.bn_, b.bn_) == 0; }

std::strong_ordering operator<=>(const BigNum& a, const BigNum& b) {
    int c = BN_cmp(a.bn_, b.bn_);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

BigNum getint(const Bytes& data) { return BigNum::FromLE(data); }

std::string bytes_to_hexstring(const Bytes& s) { return SharedDefs::HexLower(s); }

} // namespace CurveKeys
