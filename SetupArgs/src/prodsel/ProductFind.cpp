/*
 * Looks up the selected product with GetSelProdFrLX, standing a static empty product deck in for
 * any null frame, and returns the filled record with the lookup code in found.
 */
#include "prodsel/ProductFind.h"

namespace SetupArgs {

ProductDeck::SelPrFrMSFCallPara FindSelProd(const std::string& product, const Frame& mvr, const Frame& local,
                                            int& found) {
    static const ProductDeck::ProductDeckClass empty;
    ProductDeck::SelPrFrMSFCallPara tSelPrFrLX;
    tSelPrFrLX.selected_product = product;
    found = ProductDeck::GetSelProdFrLX(tSelPrFrLX, mvr ? *mvr : empty, local ? *local : empty);
    return tSelPrFrLX;
}

} // namespace SetupArgs
