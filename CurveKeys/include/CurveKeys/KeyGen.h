#pragma once
// Key generation: a new random key stored in files that do not exist yet, and
// installed as the process-wide key (see KeyLoad.h). Result codes: 0 when the
// key is written; SharedDefs::FileCheckErr when a named file exists (nothing
// is written) or a file cannot be written; SharedDefs::ParameterError for an
// unknown curve type (nothing changes).
#include <string>

#include "CurveKeys/KeyArgs.h"

namespace CurveKeys {

// By args.curve_type.
int GenKeyUnionGeneral(const KeyArgs& args, const std::string& keyfile);
int GenKeyPairGeneral(const KeyArgs& args, const std::string& privkeyfile, const std::string& pubkeyfile);
// secp256k1 only.
int GenKeyUnion(const std::string& keyfile);
int GenKeyPair(const std::string& privkeyfile, const std::string& pubkeyfile);

} // namespace CurveKeys
