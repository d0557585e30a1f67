/*
 * Checks logical addresses against one SharedDefs storage-area record. One helper turns an area
 * offset into an address, one accepts an address and length only inside the area, and one turns an
 * address back into an offset. Each refusal is logged at error level and each success at debug
 * level through one shared component log.
 */
#include "StoreKinds/StorArea.h"

#include "StoreKinds/StorKinds.h"

#include "Journal/ComponentLog.h"
#include "SharedDefs/StrFormat.h"

namespace StoreKinds {

namespace {

// The log object is built on the first call and then shared by every check; its registration is
// left to the main start-up.
Journal::CModLog& Log() {
    static const Journal::ComponentLog log(ModName, Journal::Registration::ByMainStartup);
    return log();
}

// Lower-case hexadecimal without prefix, in full (no 32-bit cut), with a
// leading '-' for negative values.
std::string Hex(int64_t v) {
    // The magnitude is taken in unsigned arithmetic, so even the most negative value is negated
    // without overflow; for example, -16 prints as "-10".
    if (v < 0) return "-" + SharedDefs::StrFormat("%llx", 0ULL - static_cast<unsigned long long>(v));
    return SharedDefs::StrFormat("%llx", static_cast<unsigned long long>(v));
}

// A maxsz equal to this value means the caller gives no length, so only the start address is
// checked.
constexpr int64_t kUnboundedLen = 0xFFFFFFFF;

} // namespace

int64_t GetLNAFrExtStorOffst(const SharedDefs::StorResClass& stor_res, int64_t offst) { return offst + stor_res.base_lna; }

int ChkExtStorObjAreaLegal(const SharedDefs::StorResClass* ext_stor_obj, int64_t lna_addr, int64_t maxsz) {
    if (!ext_stor_obj) {
        Log().logError("ChkExtStorObjAreaLegal 0");
        return 0;
    }
    const SharedDefs::StorResClass& area = *ext_stor_obj;
    const int64_t start = area.base_lna;
    // The end is exclusive: base 0x1000 and size 0x100 give end 0x1100, the first address outside.
    const int64_t end = area.base_lna + area.base_size;
    if (lna_addr < start || lna_addr >= end) {
        Log().logError(SharedDefs::StrFormat("ChkExtStorObjAreaLegal 0,  stor %s (%s, %s), lna_addr %s out of range",
                                             area.name.c_str(), Hex(start).c_str(), Hex(end).c_str(),
                                             Hex(lna_addr).c_str()));
        return 0;
    }
    if (maxsz != kUnboundedLen) {
        // The range's last byte: lna 0x10F0 with maxsz 0x20 gives 0x110F, which is not below
        // 0x1100 and so is refused.
        const int64_t file_end = lna_addr + maxsz - 1;
        if (file_end < start || file_end >= end) {
            Log().logError(SharedDefs::StrFormat("ChkExtStorObjAreaLegal 0, stor %s (%s, %s), file_end %s out of range",
                                                 area.name.c_str(), Hex(start).c_str(), Hex(end).c_str(),
                                                 Hex(file_end).c_str()));
            return 0;
        }
    }
    Log().logDebug("ChkExtStorObjAreaLegal 1");
    return 1;
}

int64_t GetExtStorObjOffstFrLNA(const SharedDefs::StorResClass* ext_stor_obj, int64_t lna_addr) {
    if (!ext_stor_obj) {
        Log().logError("GetExtStorObjOffstFrLNA 0");
        return -1;
    }
    const SharedDefs::StorResClass& area = *ext_stor_obj;
    const int64_t start = area.base_lna;
    const int64_t end = area.base_lna + area.base_size;
    // Unlike the check above, the end address itself passes: with base 0x1000 and size 0x100,
    // address 0x1100 gives offset 0x100.
    if (lna_addr < start || lna_addr > end) {
        Log().logError(SharedDefs::StrFormat("GetExtStorObjOffstFrLNA  stor %s (%s, %s), lna_addr %s out of range",
                                             area.name.c_str(), Hex(start).c_str(), Hex(end).c_str(),
                                             Hex(lna_addr).c_str()));
        return -1;
    }
    const int64_t offset = lna_addr - start;
    Log().logDebug(SharedDefs::StrFormat("GetExtStorObjOffstFrLNA 0x%s", Hex(offset).c_str()));
    return offset;
}

} // namespace StoreKinds
