#pragma once
// Key loading with its sign-and-verify self-test, and the process-wide key.
//
// A load reads the key files, proves the pair by signing a random digest and
// verifying it (and refusing a tampered one), and only then installs it as the
// process-wide key. It also hands the loaded key back: sign with that
// snapshot, so that a load on another thread cannot change the key between
// the load and the signature.
//
// Failures throw: std::invalid_argument (unknown key type or curve type),
// KeyFileError (FileNotExistErr for a missing key file, FileCheckErr for a file
// that is not a key of the curve), TestFailure (the self-test). A failed load
// leaves the process-wide key as it was.
#include <memory>
#include <string>

#include "CurveKeys/KeyArgs.h"
#include "CurveKeys/KeyPair.h"

namespace CurveKeys {

// keytype "appkey" or "blkey": the key files of that kind from args.
std::shared_ptr<const KeyPair> ECCInit(const KeyArgs& args, const std::string& keytype);
std::shared_ptr<const KeyPair> ECCInitUnionGeneral(const KeyArgs& args, const std::string& keyfile);
std::shared_ptr<const KeyPair> ECCInitPairGeneral(const KeyArgs& args, const std::string& privkeyfile,
                                                  const std::string& pubkeyfile);
// secp256k1 only; ECCInitPair does not read args.
std::shared_ptr<const KeyPair> ECCInitUnion(const std::string& keyfile);
std::shared_ptr<const KeyPair> ECCInitPair(const KeyArgs& args, const std::string& privkeyfile,
                                           const std::string& pubkeyfile);

// Proves a pair: throws TestFailure "*** Demo verification failed." when a
// random digest's signature does not verify and "**** Demo verification failed
// to reject tampered hash." when the digest minus 1 verifies too.
void SelfTest(const KeyPair& key);

// The key of the last successful key load or key generation; null before any.
std::shared_ptr<const KeyPair> CurrentKey();

} // namespace CurveKeys
