#pragma once
// File access of the key component. Files are written through the output
// door (SharedDefs/OutputDoor.h): to a temporary file in the target's folder,
// then moved into place, so no reader ever sees half a key and a private key
// (mode 0600) is never readable by others, not even for a moment. Failures
// throw KeyFileError.
#include <optional>
#include <string>
#include <sys/types.h>

#include "CurveKeys/BigNum.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/FileStat.h"

namespace CurveKeys::detail {

using SharedDefs::Existing;

// Refuse: an existing path makes it fail with FileCheckErr and stay untouched.
// A file of the run that the door keeps (an image, the configuration, a key
// of another kind) fails with ParameterError.
void WriteKeyFile(const SharedDefs::OutputClaim& out, const std::string& data, mode_t mode, Existing existing);

// The claims of the key files written: a key of its kind (the kinds of the
// configured keys), a key as C source.
SharedDefs::OutputClaim KeyOutput(const std::string& path, const char* kind);
SharedDefs::OutputClaim KeySourceOutput(const std::string& path);

// A file or folder of that name exists (the test the key operations make
// before they touch a file).
using SharedDefs::PathExists;

// The whole file; FileNotExistErr when it cannot be opened.
std::string ReadWholeFile(const std::string& path);
// The file, which must hold exactly size bytes (else FileCheckErr).
Bytes ReadFileExact(const std::string& path, size_t size);

} // namespace CurveKeys::detail
