/*
 * Stores external storage areas as an ordered list of name and area pairs. Lookup is a linear
 * search that returns null when the name is absent; setting replaces a same-named entry in place
 * or appends a new one.
 */
#include "SetupArgs/StorageCfg.h"


namespace SetupArgs {


const StoreKinds::StorResClass* FindExtStor(const ExtStorDict& dict, const std::string& name) {
    for (const auto& [key, area] : dict)
        if (key == name) return &area;
    return nullptr;
}

void SetExtStor(ExtStorDict& dict, const std::string& name, StoreKinds::StorResClass area) {
    for (auto& [key, cur] : dict) {
        if (key == name) {
            cur = std::move(area);
            return;
        }
    }
    dict.emplace_back(name, std::move(area));
}

} // namespace SetupArgs
