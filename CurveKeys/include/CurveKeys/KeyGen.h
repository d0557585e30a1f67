#pragma once
// Key generation: a new random key stored in files that do not exist yet, and
// installed as the process-wide key (see KeyLoad.h). Result codes: 0 when the
// key is written; SharedDefs::FileCheckErr when a named file exists or
// cannot be made where it is named (its folder not there, a FIFO or a folder
// in its place: every file is checked before the first is written, so
// nothing is), or a file cannot be written; SharedDefs::ParameterError for an
// unknown curve type (nothing changes). A refusal is noted for the command's
// closing line (SharedDefs::NoteConfigRefusal).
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
