/*
 * Finds the product named in the call parameters in both frames, and each frame that lacks it
 * writes a debug line naming its file. When both hold the product, tMVRFrm wins.
 * select_product_loc_or_mvr records the source: 1 for tMVRFrm, 0 for tLocalFrm. Returns 1 and sets
 * select_product_finded to 1 when found. Otherwise returns 0 with select_product_finded 0, and
 * tProductSel is left as it was.
 */
#include "ProductDeck/ProductLookup.h"

#include "ModLog.h"
#include "SharedDefs/StrFormat.h"

using SharedDefs::StrFormat;

namespace ProductDeck {

int GetSelProdFrLX(SelPrFrMSFCallPara& tSelPrFrLX, const ProductDeckClass& tMVRFrm,
                   const ProductDeckClass& tLocalFrm) {
    auto mvrProduct = tMVRFrm.GetSelProd(tSelPrFrLX.selected_product);
    if (!mvrProduct)
        ModLog().logDebug(StrFormat("GetSelProdFrLX , tMVRFrm.GetPrMgrCfgFile() %s", tMVRFrm.GetPrMgrCfgFile().c_str()));
    auto localProduct = tLocalFrm.GetSelProd(tSelPrFrLX.selected_product);
    if (!localProduct)
        ModLog().logDebug(
            StrFormat("GetSelProdFrLX , tLocalFrm.GetPrMgrCfgFile() %s", tLocalFrm.GetPrMgrCfgFile().c_str()));
    if (!mvrProduct && !localProduct) {
        tSelPrFrLX.select_product_finded = 0;
        return 0;
    }
    tSelPrFrLX.select_product_finded = 1;
    if (mvrProduct) {
        tSelPrFrLX.tProductSel = mvrProduct;
        tSelPrFrLX.select_product_loc_or_mvr = 1;
    } else {
        tSelPrFrLX.tProductSel = localProduct;
        tSelPrFrLX.select_product_loc_or_mvr = 0;
    }
    return 1;
}

} // namespace ProductDeck
