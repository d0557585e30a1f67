/*
 * Queries over TrAssoParaClass's fields: a reset that keeps one field, checks of the storage
 * configuration's source together with its result, and an external-storage lookup by type name.
 */
#include "SharedDefs/AssoPara.h"

#include "SharedDefs/LayoutSource.h"

namespace SharedDefs {

void TrAssoParaClass::reset() {
    // Saved first because assigning a default-constructed object resets every field, this one
    // included.
    const int64_t keep = sec_dld_blimg_develop_upg_en;
    *this = TrAssoParaClass();
    sec_dld_blimg_develop_upg_en = keep;
}

int TrAssoParaClass::GetPrSelStorOvwrSup() const {
    return LayoutFromProduct(select_product_support, select_ovwr_storcfg) ? 1 : 0;
}

int TrAssoParaClass::ChkStorFrIniCfgSuc() const {
    return stor_cfg_src == StorFrIniCfgSrc && stor_cfg_result == 1 ? 1 : 0;
}

int TrAssoParaClass::ChkStorFrPrCfgSuc() const {
    return stor_cfg_src == StorFrPrCfgSrc && stor_cfg_result == 1 ? 1 : 0;
}

const StorResClass* TrAssoParaClass::GetExtStorByType(const std::string& stor_type_str) const {
    if (stor_type_str.empty()) return nullptr;
    return FindExtStor(ext_stor_dict, stor_type_str);
}

} // namespace SharedDefs
