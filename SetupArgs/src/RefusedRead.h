#pragma once
// The configuration text a load on this thread last read and the reader
// refused, with what the reader gives of it, its refused lines passed over.
// The listing of a failed load's names (ConfigNamedFiles.cpp) takes it
// rather than parse a text of megabytes a second time. Kept only while a
// KeepRefusedReads lives on the thread (SetupArgs/ConfigNamedFiles.h).
#include <optional>
#include <string>
#include <string_view>

#include "SetupArgs/IniFile.h"

namespace SetupArgs::detail {

struct RefusedRead {
    std::string path;
    std::string text;
    std::optional<IniFile> ini; // nothing where its references expand past the reader's bound
    std::string refusal;        // why there is no document
};

// Keeps read in place of the one kept before; nothing outside a scope.
void KeepRefusedRead(RefusedRead read);
// The read kept for path, when it read text as it stands; it is kept no more.
std::optional<RefusedRead> TakeRefusedRead(const std::string& path, std::string_view text);

} // namespace SetupArgs::detail
