#pragma once
// What an outside ECDSA verifier needs from a signed image digest: the digest
// as big-endian bytes (the 32-byte digest field read little-endian, for
// SHA-224 without its 4 zero pad bytes) and the signature in DER.
#include <openssl/ecdsa.h>
#include <openssl/sha.h>

#include <algorithm>

#include "CurveKeys/BigNum.h"
#include "CurveKeys/Curve.h"

namespace CurveKeysTest {

using CurveKeys::Bytes;

// The 32-byte digest field of an image header for body.
inline Bytes DigestField(const CurveKeys::Curve& curve, const std::string& body) {
    Bytes out(32, 0);
    auto p = reinterpret_cast<const unsigned char*>(body.data());
    if (curve.num_bytes == 28)
        SHA224(p, body.size(), out.data());
    else
        SHA256(p, body.size(), out.data());
    return out;
}

inline Bytes BigEndianDigest(const CurveKeys::Curve& curve, const Bytes& field) {
    Bytes be(field.begin(), field.begin() + curve.num_bytes);
    std::reverse(be.begin(), be.end());
    return be;
}

inline Bytes SignatureDer(const Bytes& rs) {
    size_t w = rs.size() / 2;
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_lebin2bn(rs.data(), static_cast<int>(w), nullptr),
                   BN_lebin2bn(rs.data() + w, static_cast<int>(w), nullptr));
    unsigned char* der = nullptr;
    int len = i2d_ECDSA_SIG(sig, &der);
    Bytes out(der, der + len);
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    return out;
}

} // namespace CurveKeysTest
