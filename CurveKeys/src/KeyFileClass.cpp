/*
 * Reads and writes key files for one curve, chosen by curve_type at construction. Keys are raw
 * bytes or PEM text, picked by pemfiletype, and a union file holds X, Y and d together. Each read
 * proves what it got by building a PublicKey or deriving one from d, so bytes that are not a key
 * of the curve throw. Private key text is wiped once it has been written or decoded.
 */
#include "KeyFileClass.h"

#include <openssl/crypto.h>

#include "KeyLog.h"
#include "PemCodec.h"
#include "SafeFile.h"
#include "SharedDefs/StrFormat.h"

namespace CurveKeys {

using namespace detail;
using SharedDefs::StrFormat;

namespace {

// Private key files are readable only by their owner; public ones are readable by anyone.
constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kPublicMode = 0644;

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Writes a file that holds a private key; the text is wiped afterwards.
void WritePrivate(const std::string& keyfile, std::string text) {
    // Existing::Refuse leaves an existing private key file in place, unlike public files, which
    // are written with Replace.
    try {
        WriteKeyFile(KeyOutput(keyfile, "private"), text, kPrivateMode, Existing::Refuse);
    } catch (...) {
        OPENSSL_cleanse(text.data(), text.size());
        throw;
    }
    OPENSSL_cleanse(text.data(), text.size());
}

void LogGenerated(const std::string& keyfile) { LogInfo(StrFormat("GenKey keyfile %s generated", keyfile.c_str())); }

} // namespace

// An unknown curve_type throws std::invalid_argument from CurveByType before any field is set.
KeyFileClass::KeyFileClass(const std::string& curve_type) : curve_(&CurveByType(curve_type)) {
    num_bytes = curve_->num_bytes;
    nist_curve = curve_->nid;
    hash_func = curve_->hash();
}

Bytes KeyFileClass::GetPrivKeyUnion(const std::string& keyfilesel) const {
    size_t w = static_cast<size_t>(num_bytes);
    // A union file is exactly 3w bytes: X, Y, then d. On secp256k1 that is 96 bytes, with d at
    // offsets 64 to 95.
    Bytes all = ReadFileExact(keyfilesel, 3 * w);
    Bytes d(all.begin() + static_cast<long>(2 * w), all.end());
    OPENSSL_cleanse(all.data(), all.size());
    // The derived key is discarded; only the throw matters. The X and Y stored in the file are not
    // compared with it.
    KeyPair::DerivePublic(curve(), d); // refuses a scalar outside 1..n-1
    return d;
}

Bytes KeyFileClass::GetPubKeyUnion(const std::string& keyfilesel) const {
    size_t w = static_cast<size_t>(num_bytes);
    Bytes all = ReadFileExact(keyfilesel, 3 * w);
    Bytes xy(all.begin(), all.begin() + static_cast<long>(2 * w));
    OPENSSL_cleanse(all.data(), all.size());
    // The d part of the file is neither checked nor returned here.
    return PublicKey(curve(), std::move(xy)).KeyBytes(); // refuses a point off the curve
}

void KeyFileClass::GenPrivKeyRawFile(const std::string& keyfile, const KeyPair& private_key) const {
    LogInfo(StrFormat("GenPrivKeyRaw pubkey fingerprint:%s", private_key.Public().Fingerprint().c_str()));
    WritePrivate(keyfile, AsText(private_key.PrivateBytes()));
    LogGenerated(keyfile);
}

void KeyFileClass::GenPubKeyRawFile(const std::string& keyfile, const PublicKey& public_key) const {
    LogInfo(StrFormat("GenPubKeyRaw (int):%s, %s", public_key.X().Hex().c_str(), public_key.Y().Hex().c_str()));
    WriteKeyFile(KeyOutput(keyfile, "public"), AsText(public_key.KeyBytes()), kPublicMode, Existing::Replace);
    LogGenerated(keyfile);
}

void KeyFileClass::GenPrivKeyPemFile(const std::string& keyfile, const KeyPair& private_key) const {
    LogInfo(StrFormat("GenPrivKeyPem pubkey fingerprint:%s", private_key.Public().Fingerprint().c_str()));
    WritePrivate(keyfile, EncodePrivatePem(private_key));
    LogGenerated(keyfile);
}

void KeyFileClass::GenPubKeyPemFile(const std::string& keyfile, const PublicKey& public_key) const {
    const Bytes& le = public_key.KeyBytes();
    size_t w = static_cast<size_t>(num_bytes);
    // These strings show the bytes in file order, little-endian, whereas X().Hex() prints the
    // integer.
    std::string xh = bytes_to_hexstring(Bytes(le.begin(), le.begin() + static_cast<long>(w)));
    std::string yh = bytes_to_hexstring(Bytes(le.begin() + static_cast<long>(w), le.end()));
    LogInfo(StrFormat("GenPubKeyPem (int):%s, %s", public_key.X().Hex().c_str(), public_key.Y().Hex().c_str()));
    LogInfo(StrFormat("GenPubKeyPem  num_bytes:->%d", num_bytes));
    LogInfo(StrFormat("GenPubKeyPem  (bytes, le):->%s, %s", xh.c_str(), yh.c_str()));
    std::string pem;
    try {
        pem = EncodePublicPem(public_key);
    } catch (...) {
        LogError("GenPubKeyPem except");
        throw;
    }
    WriteKeyFile(KeyOutput(keyfile, "public"), pem, kPublicMode, Existing::Replace);
    LogGenerated(keyfile);
}

void KeyFileClass::GenPrivKeyFile(const std::string& keyfile, const KeyPair& private_key) const {
    // A pemfiletype of 1 selects PEM; any other value writes the raw form. Reads follow the same
    // rule.
    if (pemfiletype == 1)
        GenPrivKeyPemFile(keyfile, private_key);
    else
        GenPrivKeyRawFile(keyfile, private_key);
}

void KeyFileClass::GenPubKeyFile(const std::string& keyfile, const PublicKey& public_key) const {
    if (pemfiletype == 1)
        GenPubKeyPemFile(keyfile, public_key);
    else
        GenPubKeyRawFile(keyfile, public_key);
}

Bytes KeyFileClass::GetPrivKeyFromRawFile(const std::string& keyfile) const {
    // A raw private key file is exactly w bytes, d little-endian. Deriving the public key checks 1
    // <= d < n and yields the fingerprint logged in place of the key.
    Bytes d = ReadFileExact(keyfile, static_cast<size_t>(num_bytes));
    PublicKey pub = KeyPair::DerivePublic(curve(), d);
    LogInfo(StrFormat("GetPrivKeyFromRawFile pubkey fingerprint:%s", pub.Fingerprint().c_str()));
    return d;
}

Bytes KeyFileClass::GetPubKeyFromRawFile(const std::string& keyfile) const {
    // A raw public key file is exactly 2w bytes, X then Y little-endian.
    PublicKey pub(curve(), ReadFileExact(keyfile, 2 * static_cast<size_t>(num_bytes)));
    LogInfo(StrFormat("GetPubKeyFromRawFile pubkey %s, %s", pub.X().Hex().c_str(), pub.Y().Hex().c_str()));
    return pub.KeyBytes();
}

Bytes KeyFileClass::GetPrivKeyFromPemFile(const std::string& keyfile) const {
    // PEM length varies, so the whole file is read. The text is wiped on both paths, while the
    // returned d is left to the caller.
    std::string text = ReadWholeFile(keyfile);
    Bytes d;
    try {
        d = DecodePrivatePem(curve(), text, keyfile);
    } catch (...) {
        OPENSSL_cleanse(text.data(), text.size());
        throw;
    }
    OPENSSL_cleanse(text.data(), text.size());
    PublicKey pub = KeyPair::DerivePublic(curve(), d);
    LogInfo(StrFormat("GetPrivKeyFromPemFile pubkey fingerprint:%s", pub.Fingerprint().c_str()));
    return d;
}

Bytes KeyFileClass::GetPubKeyFromPemFile(const std::string& keyfile) const {
    Bytes xy = DecodePublicPem(curve(), ReadWholeFile(keyfile), keyfile);
    size_t w = static_cast<size_t>(num_bytes);
    std::string xh = bytes_to_hexstring(Bytes(xy.begin(), xy.begin() + static_cast<long>(w)));
    std::string yh = bytes_to_hexstring(Bytes(xy.begin() + static_cast<long>(w), xy.end()));
    LogInfo(StrFormat("GetPubKeyFromPemFile  num_bytes:->%d", num_bytes));
    LogInfo(StrFormat("GetPubKeyFromPemFile  (bytes, le):->%s, %s", xh.c_str(), yh.c_str()));
    return xy;
}

Bytes KeyFileClass::GetPrivKeyFromFile(const std::string& keyfile) const {
    return pemfiletype == 1 ? GetPrivKeyFromPemFile(keyfile) : GetPrivKeyFromRawFile(keyfile);
}

Bytes KeyFileClass::GetPubKeyFromFile(const std::string& keyfile) const {
    return pemfiletype == 1 ? GetPubKeyFromPemFile(keyfile) : GetPubKeyFromRawFile(keyfile);
}

std::string KeyFileClass::SetTestFile(const std::string& org_fname, const std::string& set_fname) const {
    // Only a set testfile holding 1 swaps in set_fname.
    return testfile && *testfile == 1 ? set_fname : org_fname;
}

const KeyFileClass& tKeyFileCls() {
    // A function-local static built once on first use, with initialization made thread-safe by the
    // language. GetPubkey shares this curve_256 reader.
    static const KeyFileClass cls("curve_256");
    return cls;
}

} // namespace CurveKeys
