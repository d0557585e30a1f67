/*
 * Holds two constant curve descriptions and the lookup that maps a configuration's curve_type text
 * onto one of them by exact comparison. Any other text throws with the shared mismatch text, which
 * keeps its trailing space.
 */
#include "CurveKeys/Curve.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <stdexcept>

#include "OsslPtr.h"
#include "SharedDefs/StrFormat.h"

namespace CurveKeys {

namespace {
const Curve kSecp256k1{"curve_256", NID_secp256k1, "secp256k1", 32, &EVP_sha256};
const Curve kP224{"curve_224", NID_secp224r1, "P-224", 28, &EVP_sha224};
} // namespace

// Builds a fresh group from nid on every call and copies its order out, which is why SignInt
// fetches it once before its retry loop.
BigNum Curve::Order() const {
    detail::GroupPtr group = detail::NewGroup(nid);
    BigNum n;
    detail::Ossl(BN_copy(n.get(), EC_GROUP_get0_order(group.get())), "BN_copy");
    return n;
}

const Curve& Secp256k1Curve() { return kSecp256k1; }
const Curve& P224Curve() { return kP224; }

std::string CurveMismatchText(const std::string& curve_type) {
    return SharedDefs::StrFormat("curve_type %s not match ", curve_type.c_str());
}

const Curve& CurveByType(const std::string& curve_type) {
    if (curve_type == kP224.type) return kP224;
    if (curve_type == kSecp256k1.type) return kSecp256k1;
    throw std::invalid_argument(CurveMismatchText(curve_type));
}

} // namespace CurveKeys
