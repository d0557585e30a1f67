#pragma once
// External storage areas by name ("EF", "EFID" and digits), in the order they
// were configured.
#include <string>
#include <utility>
#include <vector>

#include "SharedDefs/StorResClass.h"

namespace SharedDefs {

using ExtStorDict = std::vector<std::pair<std::string, StorResClass>>;

// The area of that name held in the dictionary, or null.
const StorResClass* FindExtStor(const ExtStorDict& dict, const std::string& name);
// Replaces the area of that name, or appends it.
void SetExtStor(ExtStorDict& dict, const std::string& name, StorResClass area);

} // namespace SharedDefs
