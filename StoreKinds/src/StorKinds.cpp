/*
 * Maps storage type texts to storage ids and back, classifies an address range by the AP and CP
 * flash windows, and converts between absolute addresses and offsets within a window. Window bases
 * come from CurrentFlashLayout() on every call, so a layout changed by configuration takes effect
 * on the next call with no set-up step. Unknown ids or texts give 0, an empty string or -1 instead
 * of failing. External storage names and the optional storage list are checked by plain,
 * case-sensitive text matching.
 */
#include "StoreKinds/StorKinds.h"

#include "SharedDefs/Constants.h"
#include "SharedDefs/FlashLayout.h"

namespace StoreKinds {

using namespace SharedDefs;

namespace {

int64_t ApBase() { return static_cast<int64_t>(ApWindow(CurrentFlashLayout()).base); }
int64_t CpBase() { return static_cast<int64_t>(CpWindow(CurrentFlashLayout()).base); }

} // namespace

// Only exact, case-sensitive matches count, so "CP_FLASH", "mem" and "" all give 0.
int GetStorIdByStr(std::string_view StorTpStr) {
    if (StorTpStr == StorTpStrAp) return StorIdApFlash;
    if (StorTpStr == StorTpStrCp) return StorIdCpFlash;
    return 0;
}

// Only these three ids have a text, and any other id gives an empty string; the legacy text has no
// way back through GetStorIdByStr.
std::string GetStorStrById(int StorTpId) {
    if (StorTpId == StorIdApFlash) return std::string(StorTpStrAp);
    if (StorTpId == StorIdCpFlash) return std::string(StorTpStrCp);
    if (StorTpId == StorIdLegacy) return std::string(StorTpStrLegacy);
    return {};
}

// AP is tried first, so a range that both windows hold counts as AP; a range neither holds is
// legacy, not an error.
int GetStorIdFromLNA(int64_t Addr, int64_t Len) {
    const FlashLayoutValues layout = CurrentFlashLayout(); // both windows from one reload
    if (ApWindow(layout).HoldsRange(Addr, Len)) return StorIdApFlash;
    if (CpWindow(layout).HoldsRange(Addr, Len)) return StorIdCpFlash;
    return StorIdLegacy;
}

// Only the lower bound is checked: with the default AP base 0x800000, address 0x1000000 gives
// 0x800000 although it lies past the window.
int64_t GetOffstFromLNA(int StorageId, int64_t MemAddr) {
    if (StorageId == StorIdLegacy) return MemAddr;
    if (StorageId == StorIdApFlash) return MemAddr >= ApBase() ? MemAddr - ApBase() : -1;
    if (StorageId == StorIdCpFlash) {
        const int64_t base = CpBase();
        return MemAddr >= base ? MemAddr - base : -1;
    }
    return -1;
}

// The offset is not bounded by the window, and any other text, including other letter case, gives
// -1.
int64_t GetLNAFromStorOffst(std::string_view stor_type, int64_t offst) {
    if (stor_type == StorTpStrAp) return offst + ApBase();
    if (stor_type == StorTpStrCp) return offst + CpBase();
    return -1;
}

// Either exactly "EF" or "EFID" followed by two decimal digits, e.g. "EFID07" gives 1 while
// "EFID7" and "efid07" give 0.
int ChkEFStorTypeStrForExtStor(std::string_view s) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (s.size() == 2) return s == "EF" ? 1 : 0;
    if (s.size() == 6) return s.substr(0, 4) == "EFID" && digit(s[4]) && digit(s[5]) ? 1 : 0;
    return 0;
}

// A substring search, so "xcp_flashy" also matches; an absent list gives 0.
int CheckOptStorCpFlashSup(const std::optional<std::string>& opt_storage_list) {
    return opt_storage_list && opt_storage_list->find("cp_flash") != std::string::npos ? 1 : 0;
}

} // namespace StoreKinds
