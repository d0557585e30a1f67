/*
 * Loads a key pair from one union key file or from a private and a public key file, proves it with
 * a sign-and-verify test, and installs it as the process-wide key. ECCInit picks the file names
 * from KeyArgs by keytype and use_key_union. The General variants read through a KeyFileClass
 * built for args.curve_type; the others use the shared curve_256 handler. Each load checks that
 * its files exist, reads and checks the public point first, then builds the KeyPair from the
 * private bytes. SelfTest runs before InstallKey, so a key that fails it is never installed.
 */
#include "CurveKeys/KeyLoad.h"

#include <openssl/bn.h>

#include <stdexcept>

#include "CurveKeys/Ecdsa.h"
#include "KeyErrors.h"
#include "KeyFileClass.h"
#include "KeyLog.h"
#include "KeyState.h"
#include "SafeFile.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace CurveKeys {

using namespace detail;
using SharedDefs::StrFormat;

namespace {

// A missing key file fails the load: signing with a random throwaway key
// would give images that no device accepts.
void RequireFile(const std::string& path) {
    // Logs the missing path and throws FileNotExistErr before any reader opens the file.
    if (PathExists(path)) return;
    std::string text = StrFormat("ECCInit key file %s doesnot exist", path.c_str());
    LogError(text);
    throw KeyFileError(SharedDefs::FileNotExistErr, text);
}

// SelfTest throws before InstallKey, so a failed key leaves the installed key as it was. The
// returned pointer is the same object that was installed.
std::shared_ptr<const KeyPair> ProveAndInstall(KeyPair key) {
    LogInfo(StrFormat("ECCInit key fingerprint %s", key.Public().Fingerprint().c_str()));
    SelfTest(key);
    auto snapshot = std::make_shared<const KeyPair>(std::move(key));
    InstallKey(snapshot);
    return snapshot;
}

std::shared_ptr<const KeyPair> LoadUnion(const KeyFileClass& reader, const std::string& keyfile) {
    RequireFile(keyfile);
    // The public part is read first and must be a point on the curve, so a file with a bad point
    // fails before its private bytes are read.
    PublicKey pub(reader.curve(), reader.GetPubKeyUnion(keyfile));
    LogInfo(StrFormat("ECCInit key file %s ", keyfile.c_str()));
    LogInfo(StrFormat("ECCInit pubkey %s, %s", pub.X().Hex().c_str(), pub.Y().Hex().c_str()));
    // The KeyPair constructor only checks the scalar's width and range. That d belongs to pub is
    // proved by SelfTest, which signs with d and verifies with pub.
    return ProveAndInstall(KeyPair(std::move(pub), reader.GetPrivKeyUnion(keyfile)));
}

std::shared_ptr<const KeyPair> LoadPair(const KeyFileClass& reader, const std::string& privkeyfile,
                                        const std::string& pubkeyfile, bool detailed) {
    RequireFile(privkeyfile);
    RequireFile(pubkeyfile);
    PublicKey pub(reader.curve(), reader.GetPubKeyFromFile(pubkeyfile));
    LogInfo(StrFormat("ECCInit key file %s %s", privkeyfile.c_str(), pubkeyfile.c_str()));
    if (detailed) {
        // le holds X then Y, each w bytes and least significant byte first. With w = 32, bytes 0
        // to 31 are X and bytes 32 to 63 are Y, which is how the log below splits them.
        const Bytes& le = pub.KeyBytes();
        long w = reader.num_bytes;
        LogInfo(StrFormat("ECCInit pubkey (int, be) %s, %s", pub.X().Hex().c_str(), pub.Y().Hex().c_str()));
        LogInfo(StrFormat("ECCInit pubkey num_bytes:->%d", reader.num_bytes));
        LogInfo(StrFormat("ECCInit pubkey (bytes, le):->%s, %s",
                          bytes_to_hexstring(Bytes(le.begin(), le.begin() + w)).c_str(),
                          bytes_to_hexstring(Bytes(le.begin() + w, le.end())).c_str()));
    } else {
        LogInfo(StrFormat("ECCInit pubkey %s, %s", pub.X().Hex().c_str(), pub.Y().Hex().c_str()));
    }
    return ProveAndInstall(KeyPair(std::move(pub), reader.GetPrivKeyFromFile(privkeyfile)));
}

} // namespace

// Draws h and a nonce below the order n, signs, and verifies. It then checks that h - 1 fails to
// verify with the same signature, so a verifier that accepts anything also fails the test.
void SelfTest(const KeyPair& key) {
    BigNum n = key.curve().Order();
    BigNum h = RandRange(BigNum(1), n);
    // A nonce that gives r or s equal to 0 cannot sign; draw again.
    std::optional<Signature> sig;
    while (!sig) sig = SignWithNonce(key, h, RandRange(BigNum(1), n));
    if (!VerifyInt(key.Public(), h, *sig)) throw TestFailure("*** Demo verification failed.");
    BigNum tampered;
    // BN_sub answers 0 only when it fails, and that becomes a runtime_error rather than a test
    // failure.
    if (!BN_sub(tampered.get(), h.get(), BN_value_one())) throw std::runtime_error("BN_sub failed");
    if (VerifyInt(key.Public(), tampered, *sig))
        throw TestFailure("**** Demo verification failed to reject tampered hash.");
}

// "blkey" selects the *bl file names and "appkey" the plain ones. Any other keytype throws
// invalid_argument before any file is touched.
std::shared_ptr<const KeyPair> ECCInit(const KeyArgs& args, const std::string& keytype) {
    bool bl = keytype == "blkey";
    if (!bl && keytype != "appkey")
        throw std::invalid_argument(StrFormat("keytype %s not match ", keytype.c_str()));
    if (args.use_key_union)
        return ECCInitUnionGeneral(args, bl ? args.keyfilebl : args.keyfile);
    return bl ? ECCInitPairGeneral(args, args.privkeyfilebl, args.pubkeyfilebl)
              : ECCInitPairGeneral(args, args.privkeyfile, args.pubkeyfile);
}

std::shared_ptr<const KeyPair> ECCInitUnionGeneral(const KeyArgs& args, const std::string& keyfile) {
    return LoadUnion(KeyFileClass(args.curve_type), keyfile);
}

std::shared_ptr<const KeyPair> ECCInitPairGeneral(const KeyArgs& args, const std::string& privkeyfile,
                                                  const std::string& pubkeyfile) {
    // KeyFileClass throws std::invalid_argument for an unknown curve_type. This path logs the
    // public key in both integer and stored byte form.
    return LoadPair(KeyFileClass(args.curve_type), privkeyfile, pubkeyfile, true);
}

std::shared_ptr<const KeyPair> ECCInitUnion(const std::string& keyfile) { return LoadUnion(tKeyFileCls(), keyfile); }

std::shared_ptr<const KeyPair> ECCInitPair(const KeyArgs&, const std::string& privkeyfile,
                                           const std::string& pubkeyfile) {
    // The KeyArgs are ignored here: the curve is always curve_256 and the log is the short form.
    return LoadPair(tKeyFileCls(), privkeyfile, pubkeyfile, false);
}

} // namespace CurveKeys
