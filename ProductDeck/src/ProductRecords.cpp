/*
 * Product records. GetOptStor treats StorTpStrAp and StorTpStrCp as aliases stored under
 * ap_stor_alias_key and cp_stor_alias_key, then falls back to the name itself. GetExtStorDict
 * lists every storage except the two alias keys. DeepCopy gives a product storage objects of its
 * own.
 */
#include "ProductDeck/ProductRecords.h"

#include <string_view>

#include "FileProbe.h"
#include "SharedDefs/Constants.h"

namespace ProductDeck {

void ProductClass::SetPrMgrCfgFile(const std::string& path) { prmgrcfg_file = AbsNormPath(path); }

std::shared_ptr<const SharedDefs::StorResClass> ProductClass::GetOptStor(const std::string& select_stor) const {
    if (select_stor == SharedDefs::StorTpStrAp)
        if (auto* s = storage_dict.find(ap_stor_alias_key)) return *s;
    if (select_stor == SharedDefs::StorTpStrCp)
        if (auto* s = storage_dict.find(cp_stor_alias_key)) return *s;
    // An alias name with no entry under its alias key still tries the plain name, and an unknown
    // name gives nullptr.
    if (auto* s = storage_dict.find(select_stor)) return *s;
    return nullptr;
}

ExtStorDict ProductClass::GetExtStorDict() const {
    ExtStorDict out;
    for (const auto& [key, stor] : storage_dict) {
        if (key == ap_stor_alias_key || key == cp_stor_alias_key) continue;
        out.insert_or_assign(key, stor);
    }
    return out;
}

std::shared_ptr<ProductClass> ProductClass::DeepCopy() const {
    auto copy = std::make_shared<ProductClass>(*this);
    // The copy starts out sharing storage pointers. Clearing and refilling it gives it new storage
    // objects, while null entries stay null.
    copy->storage_dict.clear();
    for (const auto& [key, stor] : storage_dict)
        copy->storage_dict.insert_or_assign(
            key, stor ? std::make_shared<SharedDefs::StorResClass>(*stor) : nullptr);
    return copy;
}

} // namespace ProductDeck
