#pragma once
// The folder of this library's real file: where the tool's programs and
// libraries lie, whatever name the loader was given for the library.

#include <string>

namespace SharedDefs::detail {

// Found once, when the library loads; empty only when neither the loader's
// mapping nor its name could be resolved.
const std::string& LibraryFolder();

} // namespace SharedDefs::detail
