#pragma once
// The selected product's lookup, package frame first, over frames that may
// not have been loaded (a missing frame finds nothing).
#include <memory>
#include <string>

#include "ProductDeck/ProductLookup.h"

namespace SetupArgs {

using Frame = std::shared_ptr<const ProductDeck::ProductDeckClass>;

// GetSelProdFrLX over the two frames; the record it filled.
ProductDeck::SelPrFrMSFCallPara FindSelProd(const std::string& product, const Frame& mvr, const Frame& local,
                                            int& found);

} // namespace SetupArgs
