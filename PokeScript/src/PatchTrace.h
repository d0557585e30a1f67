#pragma once
// Serialisation and trace of a package with the trace output as a parameter:
// the public operations pass standard output while the trace switch is on and
// nothing otherwise, and tests pass a string stream.
#include "PatchRecords.h"

#include <ostream>

namespace PokeScript::detail {

Bytes SerializePatch(GeneralPatch& patch, std::ostream* trace);
void ShowPatch(const GeneralPatch& patch, std::ostream* trace);

} // namespace PokeScript::detail
