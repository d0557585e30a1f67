#pragma once
// Key files of one curve: raw little-endian files, PEM files and the union key
// file (X, Y, d; w bytes each, little-endian). Every reader hands out key bytes
// (fixed width, least significant byte first) and refuses a file that does not
// hold exactly a key of this curve: KeyFileError with FileCheckErr, or with
// FileNotExistErr when the file cannot be opened.
#include <openssl/types.h>

#include <optional>
#include <string>

#include "CurveKeys/BigNum.h"
#include "CurveKeys/Curve.h"
#include "CurveKeys/KeyPair.h"

namespace CurveKeys {

class KeyFileClass {
public:
    // "curve_256" or "curve_224"; any other text throws std::invalid_argument.
    explicit KeyFileClass(const std::string& curve_type);

    int pemfiletype = 1;           // 1: pair files are PEM; any other value: raw
    int num_bytes = 0;             // w
    int nist_curve = 0;            // OpenSSL curve id
    const EVP_MD* hash_func = nullptr;
    std::optional<int> testfile;   // read by SetTestFile only

    const Curve& curve() const { return *curve_; }

    // Union key file: exactly 3w bytes.
    Bytes GetPrivKeyUnion(const std::string& keyfilesel) const;
    Bytes GetPubKeyUnion(const std::string& keyfilesel) const;

    // Private key files are created with mode 0600 and never replace an
    // existing file (FileCheckErr); public key files replace one.
    void GenPrivKeyRawFile(const std::string& keyfile, const KeyPair& private_key) const;
    void GenPubKeyRawFile(const std::string& keyfile, const PublicKey& public_key) const;
    // SEC1 "EC PRIVATE KEY" and SubjectPublicKeyInfo, both with the named curve.
    void GenPrivKeyPemFile(const std::string& keyfile, const KeyPair& private_key) const;
    void GenPubKeyPemFile(const std::string& keyfile, const PublicKey& public_key) const;
    void GenPrivKeyFile(const std::string& keyfile, const KeyPair& private_key) const;
    void GenPubKeyFile(const std::string& keyfile, const PublicKey& public_key) const;

    Bytes GetPrivKeyFromRawFile(const std::string& keyfile) const;
    Bytes GetPubKeyFromRawFile(const std::string& keyfile) const;
    // Accepts SEC1 and unencrypted PKCS#8 private keys; the file's curve must
    // be this instance's curve.
    Bytes GetPrivKeyFromPemFile(const std::string& keyfile) const;
    Bytes GetPubKeyFromPemFile(const std::string& keyfile) const;
    Bytes GetPrivKeyFromFile(const std::string& keyfile) const;
    Bytes GetPubKeyFromFile(const std::string& keyfile) const;

    std::string SetTestFile(const std::string& org_fname, const std::string& set_fname) const;

private:
    const Curve* curve_;
};

// The shared handler for "curve_256", used by the secp256k1-only operations.
const KeyFileClass& tKeyFileCls();

} // namespace CurveKeys
