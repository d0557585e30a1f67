/*
 * Keeps a public point as 2w little-endian bytes (X then Y) and a private scalar as w
 * little-endian bytes. Both are checked on construction: the point must have exactly 2w bytes and
 * lie on the curve, and the scalar must be exactly w bytes in [1, n-1]. Generate draws a scalar,
 * derives its point by base multiplication, and builds the pair. The destructor wipes the scalar
 * bytes.
 */
#include "CurveKeys/KeyPair.h"

#include <openssl/crypto.h>

#include <utility>

#include "CurveKeys/Ecdsa.h"
#include "KeyErrors.h"
#include "EcMath.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ShaDigest.h"

namespace CurveKeys {

using namespace detail;

namespace {
size_t Width(const Curve& curve) { return static_cast<size_t>(curve.num_bytes); }

void CheckScalar(const Curve& curve, const Bytes& d) {
    // Width is checked before value. With w = 32, a 31-byte scalar is refused even though its
    // value would fit.
    if (d.size() != Width(curve))
        throw KeyFileError(SharedDefs::FileCheckErr, "private key of " + std::to_string(d.size()) + " bytes, " +
                                                         std::string(curve.type) + " takes " +
                                                         std::to_string(curve.num_bytes));
    BigNum v = getint(d);
    // Zero and every value from the order n upward are refused, which leaves 1 to n-1.
    if (v.IsZero() || v >= curve.Order())
        throw KeyFileError(SharedDefs::FileCheckErr, "private key out of range for " + std::string(curve.type));
}
} // namespace

PublicKey::PublicKey(const Curve& curve, Bytes xy) : curve_(&curve), xy_(std::move(xy)) {
    size_t w = Width(curve);
    if (xy_.size() != 2 * w)
        throw KeyFileError(SharedDefs::FileCheckErr, "public key of " + std::to_string(xy_.size()) + " bytes, " +
                                                         std::string(curve.type) + " takes " + std::to_string(2 * w));
    BnCtxPtr ctx = NewBnCtx();
    GroupPtr group = NewGroup(curve.nid);
    // The coordinates must form a point of the group, otherwise FileCheckErr.
    if (!PointFromXY(group.get(), X(), Y(), ctx.get()))
        throw KeyFileError(SharedDefs::FileCheckErr, "public key is not a point on " + std::string(curve.type));
}

BigNum PublicKey::X() const { return getint(Bytes(xy_.begin(), xy_.begin() + curve_->num_bytes)); }

BigNum PublicKey::Y() const { return getint(Bytes(xy_.begin() + curve_->num_bytes, xy_.end())); }

std::string PublicKey::Fingerprint() const {
    const Bytes md = SharedDefs::ShaDigest(xy_);
    // The first 8 bytes of the digest of the stored little-endian X||Y bytes, so the fingerprint
    // depends on that byte order.
    return bytes_to_hexstring(Bytes(md.begin(), md.begin() + 8));
}

KeyPair::KeyPair(PublicKey pub, const Bytes& d) : pub_(std::move(pub)), d_(d) { CheckScalar(pub_.curve(), d_); }

KeyPair::~KeyPair() { OPENSSL_cleanse(d_.data(), d_.size()); }

BigNum KeyPair::D() const { return getint(d_); }

// Checks the scalar, computes d·G, and writes each affine coordinate as exactly w little-endian
// bytes, so a coordinate with leading zero bytes keeps its fixed width. The PublicKey constructor
// then checks the point again.
PublicKey KeyPair::DerivePublic(const Curve& curve, const Bytes& d) {
    CheckScalar(curve, d);
    BnCtxPtr ctx = NewBnCtx();
    GroupPtr group = NewGroup(curve.nid);
    PointPtr q = MulBase(group.get(), getint(d), ctx.get());
    BigNum x, y;
    Affine(group.get(), q.get(), x, y, ctx.get());
    Bytes xy = x.ToLE(Width(curve));
    Bytes yb = y.ToLE(Width(curve));
    xy.insert(xy.end(), yb.begin(), yb.end());
    return PublicKey(curve, std::move(xy));
}

KeyPair KeyPair::Generate(const Curve& curve) {
    // The drawn value is already in [1, n-1]; ToLE pads it to w bytes. The local copy is wiped
    // once the KeyPair holds its own.
    Bytes d = RandRange(BigNum(1), curve.Order()).ToLE(Width(curve));
    KeyPair key(DerivePublic(curve, d), d);
    OPENSSL_cleanse(d.data(), d.size());
    return key;
}

} // namespace CurveKeys
