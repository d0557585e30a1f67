// PEM key texts of both curves. A text is either refused with KeyFileError or
// yields a valid key of the curve, which encodes and decodes back to itself.
//
// The PEM and DER layers are parsed by the uninstrumented crypto library, so
// mutations of a PEM text almost never get past its base64 and reach our own
// checks (curve, scalar range, point). An input that begins with "-" is
// taken as the text itself; in any other the first byte chooses an envelope
// ("EC PRIVATE KEY", "PRIVATE KEY" or "PUBLIC KEY") and the rest, taken as
// DER, is wrapped into it, so that mutations work on the key's structure.
#include "CurveKeys/Curve.h"
#include "KeyErrors.h"
#include "CurveKeys/KeyPair.h"
#include "PemCodec.h"
#include "Require.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

std::string Base64Lines(std::string_view der) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t onLine = 0;
    for (std::size_t i = 0; i < der.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, der.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<std::uint8_t>(der[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
        if ((onLine += 4) == 64) {
            out += '\n';
            onLine = 0;
        }
    }
    if (onLine != 0) out += '\n';
    return out;
}

std::string Envelope(std::string_view label, std::string_view der) {
    return "-----BEGIN " + std::string(label) + "-----\n" + Base64Lines(der) + "-----END " + std::string(label) +
           "-----\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static constexpr const char* labels[] = {"EC PRIVATE KEY", "PRIVATE KEY", "PUBLIC KEY"};
    const std::string text = input.front() == '-' ? std::string(input) : Envelope(labels[data[0] % 3], input.substr(1));
    for (const Curve* curve : {&Secp256k1Curve(), &P224Curve()}) {
        PrivateKey(*curve, text);
        PublicKeyText(*curve, text);
    }
    return 0;
}
