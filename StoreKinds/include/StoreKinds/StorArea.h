#pragma once
// Checks of logical addresses inside one storage area. The record itself is
// plain data in SharedDefs, where the run-parameter tree holds it; "no area"
// is a null pointer.
#include <cstdint>

#include "SharedDefs/StorResClass.h"

namespace StoreKinds {

// offst + stor_res.base_lna, unchecked.
int64_t GetLNAFrExtStorOffst(const SharedDefs::StorResClass& stor_res, int64_t offst);

// 1 when lna_addr and the range's last byte lna_addr + maxsz - 1 both lie in
// [base_lna, base_lna + base_size); a maxsz of 0xFFFFFFFF skips the last-byte
// test. Refusals are logged at error level, success at debug level, through
// the "KindLib" logger.
int ChkExtStorObjAreaLegal(const SharedDefs::StorResClass* ext_stor_obj, int64_t lna_addr, int64_t maxsz);

// lna_addr - base_lna when base_lna <= lna_addr <= base_lna + base_size (the
// end address itself is accepted), else -1; logged like the check above.
int64_t GetExtStorObjOffstFrLNA(const SharedDefs::StorResClass* ext_stor_obj, int64_t lna_addr);

} // namespace StoreKinds
