#include "CurveKeys/KeyGen.h"

#include <openssl/crypto.h>

#include <memory>
#include <stdexcept>

#include "KeyErrors.h"
#include "SharedDefs/SameFile.h"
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

const Curve* CurveOrLog(const std::string& curve_type) {
    try {
        return &CurveByType(curve_type);
    } catch (const std::invalid_argument& e) {
        LogError(e.what());
        return nullptr;
    }
}

bool RefuseExisting(const char* what, const std::string& path) {
    if (!PathExists(path)) return false;
    LogError(StrFormat("GenKey %s %s exists, generated failed, please rename it", what, path.c_str()));
    return true;
}

std::shared_ptr<const KeyPair> NewKey(const Curve& curve) {
    auto key = std::make_shared<const KeyPair>(KeyPair::Generate(curve));
    LogInfo(StrFormat("GenKey pubkey %s,%s", key->Public().X().Hex().c_str(), key->Public().Y().Hex().c_str()));
    LogInfo(StrFormat("GenKey pubkey fingerprint %s", key->Public().Fingerprint().c_str()));
    return key;
}

// Runs a generation step, answering the result code of what it throws.
template <class Fn>
int Guarded(Fn&& fn) {
    try {
        return fn();
    } catch (const KeyFileError& e) {
        LogError(e.what());
        return e.code();
    } catch (const std::exception& e) {
        LogError(StrFormat("GenKey failed: %s", e.what()));
        return SharedDefs::UnknownExceptError;
    }
}

int GenUnion(const Curve& curve, const std::string& keyfile) {
    if (RefuseExisting("keyfile", keyfile)) return SharedDefs::FileCheckErr;
    return Guarded([&] {
        std::shared_ptr<const KeyPair> key = NewKey(curve);
        std::string data;
        const Bytes& xy = key->Public().KeyBytes();
        const Bytes& d = key->PrivateBytes();
        data.append(xy.begin(), xy.end());
        data.append(d.begin(), d.end());
        try {
            WriteKeyFile(KeyOutput(keyfile, "union"), data, 0600, Existing::Refuse);
        } catch (...) {
            OPENSSL_cleanse(data.data(), data.size());
            throw;
        }
        OPENSSL_cleanse(data.data(), data.size());
        LogInfo(StrFormat("GenKey keyfile %s generated", keyfile.c_str()));
        InstallKey(key);
        return SharedDefs::Success;
    });
}

int GenPair(const KeyFileClass& writer, const std::string& privkeyfile, const std::string& pubkeyfile) {
    // Both names are tested, so both refusals are logged.
    bool privExists = RefuseExisting("privkeyfile", privkeyfile);
    bool pubExists = RefuseExisting("pubkeyfile", pubkeyfile);
    if (privExists || pubExists) return SharedDefs::FileCheckErr;
    // One name for both would write the private key where the public one is
    // published.
    if (SharedDefs::SameFile(privkeyfile, pubkeyfile)) {
        LogError(StrFormat("privkeyfile and pubkeyfile name the same file %s, no key generated", privkeyfile.c_str()));
        return SharedDefs::ParameterError;
    }
    return Guarded([&] {
        std::shared_ptr<const KeyPair> key = NewKey(writer.curve());
        writer.GenPrivKeyFile(privkeyfile, *key);
        writer.GenPubKeyFile(pubkeyfile, key->Public());
        InstallKey(key);
        return SharedDefs::Success;
    });
}

} // namespace

int GenKeyUnionGeneral(const KeyArgs& args, const std::string& keyfile) {
    const Curve* curve = CurveOrLog(args.curve_type);
    return curve ? GenUnion(*curve, keyfile) : SharedDefs::ParameterError;
}

int GenKeyPairGeneral(const KeyArgs& args, const std::string& privkeyfile, const std::string& pubkeyfile) {
    if (!CurveOrLog(args.curve_type)) return SharedDefs::ParameterError;
    return GenPair(KeyFileClass(args.curve_type), privkeyfile, pubkeyfile);
}

int GenKeyUnion(const std::string& keyfile) { return GenUnion(Secp256k1Curve(), keyfile); }

int GenKeyPair(const std::string& privkeyfile, const std::string& pubkeyfile) {
    return GenPair(tKeyFileCls(), privkeyfile, pubkeyfile);
}

} // namespace CurveKeys
