#pragma once
// The public key of a key file: as key bytes (X then Y, w bytes each,
// little-endian) and as the C source file that declares gVerifyPubKey.
#include <optional>
#include <string>

#include "CurveKeys/BigNum.h"
#include "CurveKeys/KeyArgs.h"

namespace CurveKeys {

// No key (std::nullopt) when keyfile does not exist. A union file when
// args.use_key_union is 1, else a public key file. Throws std::invalid_argument
// for an unknown curve type and KeyFileError for a file that is not a key.
std::optional<Bytes> GetPubkeyGeneral(const KeyArgs& args, const std::string& keyfile);
// The same on secp256k1 whatever args.curve_type says.
std::optional<Bytes> GetPubkey(const KeyArgs& args, const std::string& keyfile);

// Writes args.output from args.input (or the configured application key).
// 0, SharedDefs::FileNotExistErr for a missing key file, SharedDefs::FileCheckErr
// for a file that is not a key or an output that cannot be written; the
// refusal is noted for the command's closing line, a key that is no key with
// the kind of key file read and where it was named. Throws
// std::invalid_argument for an unknown curve type, and SharedDefs::UserBreak
// at a stop, looked for while the key is read and before the output is
// written.
int GenKeyCSrcFile(const KeyArgs& args);

// The text of the C source file for key bytes.
std::string KeyCSourceText(const Bytes& key);

} // namespace CurveKeys
