/*
 * Decides whether the storage layout comes from the product and, for one layout value, names its
 * origin as three texts: the source, the item within it, and one phrase joining both.
 */
#include "SharedDefs/LayoutSource.h"

#include "SharedDefs/Constants.h"
#include "SharedDefs/StrFormat.h"

namespace SharedDefs {

bool LayoutFromProduct(std::int64_t select_product_support, std::int64_t select_ovwr_storcfg) {
    return select_product_support == 1 && select_ovwr_storcfg == 1;
}

LayoutOrigin OriginOfLayoutValue(std::int64_t stor_cfg_src, const std::string& product, const char* key,
                                 const std::string& productPart) {
    // Only StorFrPrCfgSrc points at the product; every other value of stor_cfg_src falls to the
    // [storage_cfg] section.
    if (stor_cfg_src == StorFrPrCfgSrc)
        return {"product " + product, productPart,
                StrFormat("product %s's %s", product.c_str(), productPart.c_str())};
    return {"section[storage_cfg]", StrFormat("option[%s]", key), StrFormat("[storage_cfg] %s", key)};
}

std::string ProductFlashSize(const char* storage) { return StrFormat("storage %s size", storage); }

} // namespace SharedDefs
