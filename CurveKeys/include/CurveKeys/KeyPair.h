#pragma once
// Immutable key objects. A PublicKey always holds a point on its curve; a
// KeyPair holds a scalar 1 <= d < n beside a public key. Whether the two belong
// together is what the self-test of a key load proves.
#include <memory>
#include <string>

#include "CurveKeys/BigNum.h"
#include "CurveKeys/Curve.h"

namespace CurveKeys {

class PublicKey {
public:
    // xy: X then Y, w bytes each, little-endian. Throws KeyFileError
    // (FileCheckErr) unless it has exactly 2w bytes and is a point on the curve.
    PublicKey(const Curve& curve, Bytes xy);

    const Curve& curve() const { return *curve_; }
    // X then Y, w bytes each, little-endian.
    const Bytes& KeyBytes() const { return xy_; }
    BigNum X() const;
    BigNum Y() const;
    // What the logs show in place of a key: the first 8 bytes of SHA-256 over
    // KeyBytes(), in hexadecimal.
    std::string Fingerprint() const;

private:
    const Curve* curve_;
    Bytes xy_;
};

class KeyPair {
public:
    // d: w bytes, little-endian. Throws KeyFileError (FileCheckErr) unless it
    // has exactly w bytes and 1 <= d < n. Does not test that d belongs to pub.
    KeyPair(PublicKey pub, const Bytes& d);
    KeyPair(const KeyPair& other) = default;
    ~KeyPair();

    // A new key: d drawn uniformly from 1 to n - 1, Q = d·G.
    static KeyPair Generate(const Curve& curve);
    // The public key d·G of a scalar (same checks on d as the constructor).
    static PublicKey DerivePublic(const Curve& curve, const Bytes& d);

    const Curve& curve() const { return pub_.curve(); }
    const PublicKey& Public() const { return pub_; }
    // d as w bytes, little-endian.
    const Bytes& PrivateBytes() const { return d_; }
    BigNum D() const;

private:
    PublicKey pub_;
    Bytes d_;
};

} // namespace CurveKeys
