#pragma once
// The 15-byte name field of the external storage elements.
#include <cstddef>
#include <string>

#include "SharedDefs/CellWriter.h"

namespace LoaderCalls {

inline constexpr std::size_t kNameFieldLen = 15;

// name's length in bytes; throws CellRangeError when it exceeds the field.
std::size_t CheckNameField(const std::string& name);

// Appends name's UTF-8 bytes and zero bytes up to 15. A longer name is
// refused (CellRangeError), never cut: a cut name could name another
// storage.
void PutNameField(SharedDefs::CellWriter& w, const std::string& name);

} // namespace LoaderCalls
