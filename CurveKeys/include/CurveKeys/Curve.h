#pragma once
// The two curve types that configuration names by text.
#include <openssl/types.h>

#include <string>
#include <string_view>

#include "CurveKeys/BigNum.h"

namespace CurveKeys {

struct Curve {
    std::string_view type;       // "curve_256" or "curve_224"
    int nid;                     // OpenSSL's curve id
    const char* group_name;      // OpenSSL's group name for key objects
    int num_bytes;               // key byte width w
    const EVP_MD* (*hash)();     // SHA-256 or SHA-224

    // The order n of the base point G.
    BigNum Order() const;
};

// "curve_256" (secp256k1, SHA-256, 32 bytes) or "curve_224" (NIST P-224,
// SHA-224, 28 bytes); the comparison is exact. Any other text throws
// std::invalid_argument "curve_type <text> not match ".
const Curve& CurveByType(const std::string& curve_type);

const Curve& Secp256k1Curve();
const Curve& P224Curve();

// The text of the refusal, shared by every operation that checks a curve type.
std::string CurveMismatchText(const std::string& curve_type);

} // namespace CurveKeys
