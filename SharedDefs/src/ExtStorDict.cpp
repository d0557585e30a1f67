/*
 * Keeps named storage areas as a list of name and area pairs, searched from the front: a lookup
 * finds the first matching name, and setting replaces that entry in place or adds a new one at the
 * end.
 */
#include "SharedDefs/ExtStorDict.h"

namespace SharedDefs {

const StorResClass* FindExtStor(const ExtStorDict& dict, const std::string& name) {
    for (const auto& [key, area] : dict)
        if (key == name) return &area;
    return nullptr;
}

void SetExtStor(ExtStorDict& dict, const std::string& name, StorResClass area) {
    for (auto& [key, cur] : dict) {
        if (key == name) {
            cur = std::move(area);
            return;
        }
    }
    dict.emplace_back(name, std::move(area));
}

} // namespace SharedDefs
