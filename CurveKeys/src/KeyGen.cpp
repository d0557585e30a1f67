#include "CurveKeys/KeyGen.h"

#include <openssl/crypto.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "KeyErrors.h"
#include "SharedDefs/SameFile.h"
#include "KeyFileClass.h"
#include "KeyLog.h"
#include "KeyState.h"
#include "SafeFile.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/OutputPlace.h"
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

// A key file named with what it is ("private key file").
using NamedKey = std::pair<const char*, std::string>;

// Why a key file cannot be made where it is named (a FIFO or a folder in its
// place, its folder not there), noted for the command's closing line; false
// when it can.
bool PlaceRefused(const NamedKey& file) {
    const SharedDefs::OutputPlaceRefusal refusal = SharedDefs::CheckOutputPlace(file.first, file.second);
    if (!refusal) return false;
    SharedDefs::NoteConfigRefusal(refusal.text, refusal.hint, SharedDefs::FileCheckErr);
    return true;
}

// The refusal of key files that exist, for the command's closing line: a
// key is never written over, the configured one included. A FIFO, device or
// folder there is said as what it is: it is no key file.
int KeysExist(const std::vector<NamedKey>& existing) {
    for (const NamedKey& file : existing)
        if (PlaceRefused(file)) return SharedDefs::FileCheckErr;
    std::string names;
    for (const auto& [what, path] : existing) names += (names.empty() ? "" : " and ") + path;
    SharedDefs::NoteConfigRefusal(names + (existing.size() > 1 ? " exist" : " exists") +
                                      ": genkey never writes over a key file",
                                  "name key files that do not exist yet, or move the existing ones away first to "
                                  "make a new key in their place",
                                  SharedDefs::FileCheckErr);
    return SharedDefs::FileCheckErr;
}

// Every key file is checked to be makeable where it is named before the
// first is written: a key pair is never made half.
bool PlacesRefused(const std::vector<NamedKey>& files) {
    for (const NamedKey& file : files)
        if (PlaceRefused(file)) {
            LogError(StrFormat("GenKey %s %s cannot be made, no key generated", file.first, file.second.c_str()));
            return true;
        }
    return false;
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
    if (RefuseExisting("keyfile", keyfile)) return KeysExist({{"key file", keyfile}});
    if (PlacesRefused({{"key file", keyfile}})) return SharedDefs::FileCheckErr;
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
        std::vector<NamedKey> existing;
        if (privExists) existing.emplace_back("private key file", privkeyfile);
        if (pubExists && !(privExists && same)) existing.emplace_back("public key file", pubkeyfile);
        return KeysExist(existing);
    }
    if (PlacesRefused({{"private key file", privkeyfile}, {"public key file", pubkeyfile}}))
        return SharedDefs::FileCheckErr;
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
