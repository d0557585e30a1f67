#pragma once
// ECDSA by the signing and verification equations of SEC 1, with the digest
// taken as an unsigned little-endian integer e that enters the equations
// unchanged (no truncation to the bit length of n, no byte reversal):
//   R = k·G, r = x(R) mod n, s = k⁻¹·(e + d·r) mod n.
// Signatures travel as r then s, w bytes each, little-endian.
#include <optional>

#include "CurveKeys/BigNum.h"
#include "CurveKeys/KeyPair.h"

namespace CurveKeys {

struct Signature {
    BigNum r;
    BigNum s;
};

// A uniform integer lo <= x < hi from OpenSSL's private random source.
// Throws std::invalid_argument when hi <= lo.
BigNum RandRange(const BigNum& lo, const BigNum& hi);

// Signs e with the nonce k (1 <= k < n). No signature when r or s comes out 0.
std::optional<Signature> SignWithNonce(const KeyPair& key, const BigNum& e, const BigNum& k);
// Signs e with a fresh uniform nonce, drawing again while r or s is 0.
Signature SignInt(const KeyPair& key, const BigNum& e);
// False unless 1 <= r, s < n and x(u1·G + u2·Q) mod n equals r.
bool VerifyInt(const PublicKey& key, const BigNum& e, const Signature& sig);

// digest: the signed bytes, read little-endian (an image header's 32-byte body
// digest field). Result: r then s, w bytes each, little-endian (2w bytes).
Bytes SignDigest(const KeyPair& key, const Bytes& digest);
// False also when sig is not exactly 2w bytes.
bool VerifyDigest(const PublicKey& key, const Bytes& digest, const Bytes& sig);

} // namespace CurveKeys
