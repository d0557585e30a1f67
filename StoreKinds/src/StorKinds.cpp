#include "StoreKinds/StorKinds.h"

#include "SharedDefs/Constants.h"
#include "SharedDefs/FlashLayout.h"

namespace StoreKinds {

using namespace SharedDefs;

namespace {

// [base, base + size) holds the whole range [addr, addr + len].
bool WindowHolds(int64_t base, int64_t size, int64_t addr, int64_t len) {
    return addr >= base && addr + len <= base + size;
}

int64_t ApBase() { return APFlashBaseAddr; }
int64_t CpBase() { return CurrentFlashLayout().cp_flash_base_addr; }

} // namespace

int GetStorIdByStr(std::string_view StorTpStr) {
    if (StorTpStr == StorTpStrAp) return StorIdApFlash;
    if (StorTpStr == StorTpStrCp) return StorIdCpFlash;
    return 0;
}

std::string GetStorStrById(int StorTpId) {
    if (StorTpId == StorIdApFlash) return std::string(StorTpStrAp);
    if (StorTpId == StorIdCpFlash) return std::string(StorTpStrCp);
    if (StorTpId == StorIdLegacy) return std::string(StorTpStrLegacy);
    return {};
}

int GetStorIdFromLNA(int64_t Addr, int64_t Len) {
    const FlashLayoutValues layout = CurrentFlashLayout(); // both windows from one reload
    if (WindowHolds(ApBase(), layout.ap_flash_size, Addr, Len)) return StorIdApFlash;
    if (WindowHolds(layout.cp_flash_base_addr, layout.cp_flash_size, Addr, Len)) return StorIdCpFlash;
    return StorIdLegacy;
}

int64_t GetOffstFromLNA(int StorageId, int64_t MemAddr) {
    if (StorageId == StorIdLegacy) return MemAddr;
    if (StorageId == StorIdApFlash) return MemAddr >= ApBase() ? MemAddr - ApBase() : -1;
    if (StorageId == StorIdCpFlash) {
        const int64_t base = CpBase();
        return MemAddr >= base ? MemAddr - base : -1;
    }
    return -1;
}

int64_t GetLNAFromStorOffst(std::string_view stor_type, int64_t offst) {
    if (stor_type == StorTpStrAp) return offst + ApBase();
    if (stor_type == StorTpStrCp) return offst + CpBase();
    return -1;
}

int ChkEFStorTypeStrForExtStor(std::string_view s) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (s.size() == 2) return s == "EF" ? 1 : 0;
    if (s.size() == 6) return s.substr(0, 4) == "EFID" && digit(s[4]) && digit(s[5]) ? 1 : 0;
    return 0;
}

int CheckOptStorCpFlashSup(const std::optional<std::string>& opt_storage_list) {
    return opt_storage_list && opt_storage_list->find("cp_flash") != std::string::npos ? 1 : 0;
}

} // namespace StoreKinds
