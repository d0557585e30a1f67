/*
 * Thin helpers over OpenSSL point arithmetic: they turn BigNum coordinates into a checked point,
 * multiply the base point, and read affine coordinates back.
 */
#include "EcMath.h"

namespace CurveKeys::detail {

PointPtr PointFromXY(const EC_GROUP* group, const BigNum& x, const BigNum& y, BN_CTX* ctx) {
    PointPtr p(Ossl(EC_POINT_new(group), "EC_POINT_new"));
    // Fails for coordinates outside the field or a point off the curve.
    if (!EC_POINT_set_affine_coordinates(group, p.get(), x.get(), y.get(), ctx)) {
        // Clearing OpenSSL's error queue keeps the rejected coordinates from surfacing as a stale
        // error in a later call.
        ERR_clear_error();
        return nullptr;
    }
    // The point at infinity is refused as well, since it has no affine coordinates.
    if (EC_POINT_is_on_curve(group, p.get(), ctx) != 1 || EC_POINT_is_at_infinity(group, p.get())) {
        ERR_clear_error();
        return nullptr;
    }
    return p;
}

PointPtr MulBase(const EC_GROUP* group, const BigNum& k, BN_CTX* ctx) {
    PointPtr p(Ossl(EC_POINT_new(group), "EC_POINT_new"));
    // With the scalar in the generator slot and no other point given, EC_POINT_mul computes k·G.
    Ossl(EC_POINT_mul(group, p.get(), k.get(), nullptr, nullptr, ctx), "EC_POINT_mul");
    return p;
}

void Affine(const EC_GROUP* group, const EC_POINT* p, BigNum& x, BigNum& y, BN_CTX* ctx) {
    Ossl(EC_POINT_get_affine_coordinates(group, p, x.get(), y.get(), ctx), "EC_POINT_get_affine_coordinates");
}

} // namespace CurveKeys::detail
