#pragma once
// PEM texts of EC keys on a named curve: SEC1 "EC PRIVATE KEY" and
// SubjectPublicKeyInfo. Decoding also accepts unencrypted PKCS#8 private keys
// and refuses anything that is not a key of the given curve (KeyFileError,
// FileCheckErr).
#include <string>

#include "CurveKeys/KeyPair.h"

namespace CurveKeys::detail {

std::string EncodePrivatePem(const KeyPair& key);
std::string EncodePublicPem(const PublicKey& key);

// d as w bytes, little-endian (1 <= d < n).
Bytes DecodePrivatePem(const Curve& curve, const std::string& text, const std::string& path);
// X then Y, w bytes each, little-endian (a point on the curve).
Bytes DecodePublicPem(const Curve& curve, const std::string& text, const std::string& path);

} // namespace CurveKeys::detail
