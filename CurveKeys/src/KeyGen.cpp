#include "CurveKeys/KeyGen.h"

#include <openssl/crypto.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "KeyErrors.h"
#include "SharedDefs/SameFile.h"
#include "KeyFileClass.h"
#include "KeyLog.h"
#include "KeyState.h"
#include "SafeFile.h"
#include "SharedDefs/ConfigRefusal.h"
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

// The refusal of key files that exist, for the command's closing line: a
// key is never written over, the configured one included.
int KeysExist(const std::vector<std::string>& existing) {
    std::string names;
    for (const std::string& path : existing) names += (names.empty() ? "" : " and ") + path;
    SharedDefs::NoteConfigRefusal(names + (existing.size() > 1 ? " exist" : " exists") +
                                      ": genkey never writes over a key file",
                                  "name key files that do not exist yet, or move the existing ones away first to "
                                  "make a new key in their place",
                                  SharedDefs::FileCheckErr);
    return SharedDefs::FileCheckErr;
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
    if (RefuseExisting("keyfile", keyfile)) return KeysExist({keyfile});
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
    const bool privExists = RefuseExisting("privkeyfile", privkeyfile);
    const bool pubExists = RefuseExisting("pubkeyfile", pubkeyfile);
    const bool same = SharedDefs::SameFile(privkeyfile, pubkeyfile);
    if (privExists || pubExists) {
        std::vector<std::string> existing;
        if (privExists) existing.push_back(privkeyfile);
        if (pubExists && !(privExists && same)) existing.push_back(pubkeyfile);
        return KeysExist(existing);
    }
    // One name for both would write the private key where the public one is
    // published.
    if (same) {
        LogError(StrFormat("privkeyfile and pubkeyfile name the same file %s, no key generated", privkeyfile.c_str()));
        SharedDefs::NoteConfigRefusal("the private and the public key file are both " + privkeyfile +
                                          ": the private key would be published as the public one",
                                      "name two files: genkey <private key file> <public key file>",
                                      SharedDefs::ParameterError);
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
