#pragma once
// One storage area (a product's storage or an external storage named in the
// configuration) and the checks of logical addresses inside it. "No area" is
// a null pointer.
#include <cstdint>
#include <string>

namespace StoreKinds {

class StorResClass {
public:
    StorResClass() = default;

    int64_t GetSize() const { return base_size; }
    int64_t GetBaseLNA() const { return base_lna; }

    std::string name;      // e.g. "EF"
    int64_t base_lna = 0;  // first logical address of the area
    int64_t base_size = 0; // the area ends (exclusive) at base_lna + base_size
};

// offst + stor_res.base_lna, unchecked.
int64_t GetLNAFrExtStorOffst(const StorResClass& stor_res, int64_t offst);

// 1 when lna_addr and the range's last byte lna_addr + maxsz - 1 both lie in
// [base_lna, base_lna + base_size); a maxsz of 0xFFFFFFFF skips the last-byte
// test. Refusals are logged at error level, success at debug level, through
// the "KindLib" logger.
int ChkExtStorObjAreaLegal(const StorResClass* ext_stor_obj, int64_t lna_addr, int64_t maxsz);

// lna_addr - base_lna when base_lna <= lna_addr <= base_lna + base_size (the
// end address itself is accepted), else -1; logged like the check above.
int64_t GetExtStorObjOffstFrLNA(const StorResClass* ext_stor_obj, int64_t lna_addr);

} // namespace StoreKinds
