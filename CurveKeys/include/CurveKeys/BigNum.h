#pragma once
// Key material passes between the key operations as fixed-width bytes, least
// significant byte first. BigNum is the integer those bytes stand for.
#include <openssl/types.h>

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "SharedDefs/Bytes.h"

namespace CurveKeys {

using SharedDefs::Bytes;

// A non-negative integer of any size (an OpenSSL BIGNUM underneath). Its
// memory is wiped when it goes, since it may hold a private scalar.
class BigNum {
public:
    BigNum();
    explicit BigNum(unsigned long value);
    BigNum(const BigNum& other);
    BigNum(BigNum&& other) noexcept;
    BigNum& operator=(const BigNum& other);
    BigNum& operator=(BigNum&& other) noexcept;
    ~BigNum();

    static BigNum FromLE(const Bytes& data);
    static BigNum FromBE(const Bytes& data);

    // Exactly width bytes; throws std::length_error when the value needs more.
    Bytes ToLE(size_t width) const;
    Bytes ToBE(size_t width) const;
    // Lower-case hexadecimal, no prefix, no leading zeros ("0" for zero).
    std::string Hex() const;

    bool IsZero() const;
    size_t NumBytes() const;

    friend bool operator==(const BigNum& a, const BigNum& b);
    friend std::strong_ordering operator<=>(const BigNum& a, const BigNum& b);

    BIGNUM* get() { return bn_; }
    const BIGNUM* get() const { return bn_; }

private:
    BIGNUM* bn_;
};

// The unsigned little-endian integer of data; an empty string gives 0.
BigNum getint(const Bytes& data);

// Each byte as two lower-case hexadecimal digits, nothing between them.
std::string bytes_to_hexstring(const Bytes& s);

} // namespace CurveKeys
