#pragma once
// File access of the key component. Files are written through
// SharedDefs::WriteFileAtomic: to a temporary file in the target's folder,
// then moved into place, so no reader ever sees half a key and a private key
// (mode 0600) is never readable by others, not even for a moment. Failures
// throw KeyFileError.
#include <optional>
#include <string>
#include <sys/types.h>

#include "CurveKeys/BigNum.h"
#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/FileStat.h"

namespace CurveKeys::detail {

using SharedDefs::Existing;

// Refuse: an existing path makes it fail with FileCheckErr and stay untouched.
void WriteFileAtomic(const std::string& path, const std::string& data, mode_t mode, Existing existing);

// A file or folder of that name exists (the test the key operations make
// before they touch a file).
using SharedDefs::PathExists;

// The whole file; FileNotExistErr when it cannot be opened.
std::string ReadWholeFile(const std::string& path);
// The file, which must hold exactly size bytes (else FileCheckErr).
Bytes ReadFileExact(const std::string& path, size_t size);

} // namespace CurveKeys::detail
