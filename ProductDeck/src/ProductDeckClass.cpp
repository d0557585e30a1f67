// Frame bookkeeping: load state, recorded file, size and digest, copies.
// Loading a file into the frame is in PrMgrFileLoader.cpp.
#include "ProductDeck/ProductDeckClass.h"

#include "FileProbe.h"

namespace ProductDeck {

// Returns the frame to its unloaded state. The -1 size never equals a real file's size, so a size
// comparison after reset always reports a change.
void ProductDeckClass::reset() {
    product_dict.clear();
    LoadStat = 0;
    prmgrcfg_file.clear();
    prmgrcfg_digest.clear();
    prmgrcfg_size = -1;
}

void ProductDeckClass::SetPrMgrCfgFile(const std::string& path) { prmgrcfg_file = AbsNormPath(path); }

// A missing or unreadable file records -1, the same value reset leaves.
void ProductDeckClass::UpdPrMgrCfgFileSz() { prmgrcfg_size = PathSize(prmgrcfg_file).value_or(-1); }

// Returns 1 when the path text differs from the recorded one, when its size cannot be read, or
// when the size differs. Returns 0 only for the same path and the same size, so new content of
// equal length passes here unnoticed.
int ProductDeckClass::ChkPrMgrCfgFileChg(const std::string& path) const {
    if (path != prmgrcfg_file) return 1;
    auto size = PathSize(path);
    if (!size) return 1;
    return *size != prmgrcfg_size ? 1 : 0;
}

std::shared_ptr<const ProductClass> ProductDeckClass::GetSelProd(const std::string& select_product) const {
    auto it = product_dict.find(select_product);
    return it == product_dict.end() ? nullptr : it->second;
}

// The member-wise copy would share product objects, so each non-null product is replaced by its
// own deep copy. A product missing from one copy stays missing in the other.
std::shared_ptr<ProductDeckClass> ProductDeckClass::DeepCopy() const {
    auto copy = std::make_shared<ProductDeckClass>(*this);
    for (auto& [name, product] : copy->product_dict)
        if (product) product = product->DeepCopy();
    return copy;
}

} // namespace ProductDeck
