#pragma once
// Curve arithmetic shared by the key objects and the signature code.
#include "CurveKeys/BigNum.h"
#include <openssl/err.h>

#include "OsslPtr.h"

namespace CurveKeys::detail {

// The point (x, y), or null when it is not a finite point on the curve.
PointPtr PointFromXY(const EC_GROUP* group, const BigNum& x, const BigNum& y, BN_CTX* ctx);
// k·G.
PointPtr MulBase(const EC_GROUP* group, const BigNum& k, BN_CTX* ctx);
// The affine coordinates of a finite point.
void Affine(const EC_GROUP* group, const EC_POINT* p, BigNum& x, BigNum& y, BN_CTX* ctx);

} // namespace CurveKeys::detail
