#pragma once
// Where the storage layout of a load comes from (the flash values among
// it), and how a refusal names one of its values: one rule for the load
// that chooses the source and for every check that names a value after it.
#include <cstdint>
#include <string>

namespace SharedDefs {

// A load takes the storage layout from the selected product (and records
// StorFrPrCfgSrc) when product selection is on and select_ovwr_storcfg is
// exactly 1; else from [storage_cfg].
bool LayoutFromProduct(std::int64_t select_product_support, std::int64_t select_ovwr_storcfg);

// Where a value of the layout came from. scope and name together make how a
// refusal names it ("section[storage_cfg] option[ap_flash_size]",
// "product P storage ap_flash size"), fix how its remedy does
// ("[storage_cfg] ap_flash_size", "product P's storage ap_flash size").
struct LayoutOrigin {
    std::string scope, name, fix;
    std::string Line() const { return scope + " " + name; }
};

// The value a load recorded with stor_cfg_src: the product's part (e.g.
// "storage ap_flash size") when the layout came from product, else the key
// under [storage_cfg].
LayoutOrigin OriginOfLayoutValue(std::int64_t stor_cfg_src, const std::string& product, const char* key,
                                 const std::string& productPart);

// The part of a product that gives a flash's size: "storage ap_flash size".
std::string ProductFlashSize(const char* storage);

} // namespace SharedDefs
