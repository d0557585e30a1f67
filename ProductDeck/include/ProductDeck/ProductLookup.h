#pragma once
// Looking a selected product up in the package frame first, then the local one.
#include <memory>
#include <string>

#include "ProductDeck/ProductDeckClass.h"

namespace ProductDeck {

// In and out of one lookup; make a fresh one per lookup.
class SelPrFrMSFCallPara {
public:
    std::shared_ptr<const ProductClass> tProductSel; // left as it was when nothing is found
    std::string selected_product;
    int select_product_finded = 0;
    int select_product_loc_or_mvr = 0; // 1: package frame, 0: local frame
};

// 1 when either frame has the product (the package frame's wins), else 0.
int GetSelProdFrLX(SelPrFrMSFCallPara& tSelPrFrLX, const ProductDeckClass& tMVRFrm,
                   const ProductDeckClass& tLocalFrm);

} // namespace ProductDeck
