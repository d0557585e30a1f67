// PEM key texts of both curves. A text is either refused with KeyFileError or
// yields a valid key of the curve, which encodes and decodes back to itself.
#include "CurveKeys/Curve.h"
#include "KeyErrors.h"
#include "CurveKeys/KeyPair.h"
#include "PemCodec.h"
#include "Require.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace CurveKeys;
using Fuzz::Require;

namespace {

void PrivateKey(const Curve& curve, const std::string& text) {
    Bytes d;
    try {
        d = detail::DecodePrivatePem(curve, text, "fuzz.pem");
    } catch (const KeyFileError&) {
        return;
    }
    // A decoded key must be one the key objects take; they throw otherwise.
    const KeyPair key(KeyPair::DerivePublic(curve, d), d);
    Require(detail::DecodePrivatePem(curve, detail::EncodePrivatePem(key), "again.pem") == d,
            "a private key reads back");
}

void PublicKeyText(const Curve& curve, const std::string& text) {
    Bytes xy;
    try {
        xy = detail::DecodePublicPem(curve, text, "fuzz.pem");
    } catch (const KeyFileError&) {
        return;
    }
    const PublicKey pub(curve, xy);
    Require(detail::DecodePublicPem(curve, detail::EncodePublicPem(pub), "again.pem") == xy,
            "a public key reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const Curve* curve : {&Secp256k1Curve(), &P224Curve()}) {
        PrivateKey(*curve, text);
        PublicKeyText(*curve, text);
    }
    return 0;
}
