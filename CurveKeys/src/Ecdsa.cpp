/*
 * Implements ECDSA over BigNum. SignDigest and VerifyDigest convert between little-endian byte
 * strings and integers. SignInt retries SignWithNonce with nonces from RandRange, and VerifyInt
 * checks the verification equation. Each call builds its own group and BN_CTX, so calls share no
 * state.
 */
#include "CurveKeys/Ecdsa.h"

#include <stdexcept>

#include "EcMath.h"

namespace CurveKeys {

using namespace detail;

BigNum RandRange(const BigNum& lo, const BigNum& hi) {
    if (hi <= lo) throw std::invalid_argument("RandRange: empty range");
    BigNum span;
    // Draws uniformly from 0 to span - 1, then shifts the result by lo. With lo = 1 and hi = n,
    // this gives 1 to n - 1, the nonce range.
    Ossl(BN_sub(span.get(), hi.get(), lo.get()), "BN_sub");
    BigNum r;
    Ossl(BN_priv_rand_range_ex(r.get(), span.get(), 0, nullptr), "BN_priv_rand_range_ex");
    Ossl(BN_add(r.get(), r.get(), lo.get()), "BN_add");
    return r;
}

std::optional<Signature> SignWithNonce(const KeyPair& key, const BigNum& e, const BigNum& k) {
    const Curve& curve = key.curve();
    BnCtxPtr ctx = NewBnCtx();
    GroupPtr group = NewGroup(curve.nid);
    const BIGNUM* n = EC_GROUP_get0_order(group.get());
    // An out-of-range nonce throws rather than returning no signature.
    if (k.IsZero() || BN_cmp(k.get(), n) >= 0) throw std::invalid_argument("nonce out of range");

    // k and d are copied before the constant-time flag is set, so the caller's values stay
    // untouched.
    BigNum kc = k;
    BN_set_flags(kc.get(), BN_FLG_CONSTTIME);
    PointPtr big_r = MulBase(group.get(), kc, ctx.get());
    BigNum x, y;
    Affine(group.get(), big_r.get(), x, y, ctx.get());

    Signature sig;
    Ossl(BN_nnmod(sig.r.get(), x.get(), n, ctx.get()), "BN_nnmod");
    if (sig.r.IsZero()) return std::nullopt;

    BigNum d = key.D();
    BN_set_flags(d.get(), BN_FLG_CONSTTIME);
    BigNum kinv, dr, sum;
    Ossl(BN_mod_inverse(kinv.get(), kc.get(), n, ctx.get()), "BN_mod_inverse");
    Ossl(BN_mod_mul(dr.get(), d.get(), sig.r.get(), n, ctx.get()), "BN_mod_mul");
    // e is not reduced beforehand. BN_mod_add reduces the sum, so a digest integer at or above n
    // still gives s below n.
    Ossl(BN_mod_add(sum.get(), e.get(), dr.get(), n, ctx.get()), "BN_mod_add");
    Ossl(BN_mod_mul(sig.s.get(), kinv.get(), sum.get(), n, ctx.get()), "BN_mod_mul");
    if (sig.s.IsZero()) return std::nullopt;
    return sig;
}

Signature SignInt(const KeyPair& key, const BigNum& e) {
    // The order is fetched once outside the loop, and each retry draws a fresh nonce.
    BigNum n = key.curve().Order();
    for (;;) {
        std::optional<Signature> sig = SignWithNonce(key, e, RandRange(BigNum(1), n));
        if (sig) return *sig;
    }
}

bool VerifyInt(const PublicKey& key, const BigNum& e, const Signature& sig) {
    BnCtxPtr ctx = NewBnCtx();
    GroupPtr group = NewGroup(key.curve().nid);
    const BIGNUM* n = EC_GROUP_get0_order(group.get());
    // Rejecting r or s outside 1 to n - 1 before any inverse is taken also keeps s invertible.
    if (sig.r.IsZero() || sig.s.IsZero() || BN_cmp(sig.r.get(), n) >= 0 || BN_cmp(sig.s.get(), n) >= 0) return false;

    PointPtr q = PointFromXY(group.get(), key.X(), key.Y(), ctx.get());
    if (!q) return false;
    BigNum c, u1, u2;
    Ossl(BN_mod_inverse(c.get(), sig.s.get(), n, ctx.get()), "BN_mod_inverse");
    Ossl(BN_mod_mul(u1.get(), e.get(), c.get(), n, ctx.get()), "BN_mod_mul");
    Ossl(BN_mod_mul(u2.get(), sig.r.get(), c.get(), n, ctx.get()), "BN_mod_mul");
    PointPtr p(Ossl(EC_POINT_new(group.get()), "EC_POINT_new"));
    // Computes u1·G + u2·Q in one call. An infinite result has no x coordinate, so the signature
    // fails.
    Ossl(EC_POINT_mul(group.get(), p.get(), u1.get(), q.get(), u2.get(), ctx.get()), "EC_POINT_mul");
    if (EC_POINT_is_at_infinity(group.get(), p.get())) return false;
    BigNum x, y, v;
    Affine(group.get(), p.get(), x, y, ctx.get());
    Ossl(BN_nnmod(v.get(), x.get(), n, ctx.get()), "BN_nnmod");
    return v == sig.r;
}

Bytes SignDigest(const KeyPair& key, const Bytes& digest) {
    Signature sig = SignInt(key, getint(digest));
    size_t w = static_cast<size_t>(key.curve().num_bytes);
    // Each half is padded to w bytes, so on secp256k1 the result is 64 bytes.
    Bytes out = sig.r.ToLE(w);
    Bytes s = sig.s.ToLE(w);
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

bool VerifyDigest(const PublicKey& key, const Bytes& digest, const Bytes& sig) {
    size_t w = static_cast<size_t>(key.curve().num_bytes);
    if (sig.size() != 2 * w) return false;
    // The first w bytes are r and the remaining w bytes are s, mirroring SignDigest.
    Signature s{getint(Bytes(sig.begin(), sig.begin() + static_cast<long>(w))),
                getint(Bytes(sig.begin() + static_cast<long>(w), sig.end()))};
    return VerifyInt(key, getint(digest), s);
}

} // namespace CurveKeys
