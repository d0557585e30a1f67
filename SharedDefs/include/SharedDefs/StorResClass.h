#pragma once
// One storage area: a product's storage or an external storage named in the
// configuration. A plain record here so that the run-parameter tree can hold
// areas; StoreKinds checks logical addresses against it. "No area" is a null
// pointer.
#include <cstdint>
#include <string>

namespace SharedDefs {

class StorResClass {
public:
    StorResClass() = default;

    int64_t GetSize() const { return base_size; }
    int64_t GetBaseLNA() const { return base_lna; }

    std::string name;      // e.g. "EF"
    int64_t base_lna = 0;  // first logical address of the area
    int64_t base_size = 0; // the area ends (exclusive) at base_lna + base_size
};

} // namespace SharedDefs
