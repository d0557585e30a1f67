#pragma once
// Storage kinds: storage ids, their type texts and logical addresses in the
// AP and CP flash windows, external storage names, and the optional-storage
// test. The flash window values are read from SharedDefs at every call, so a
// configuration load that replaces them applies from the next call on.
//
// Addresses, lengths and offsets are signed 64-bit: sums never wrap at 32 bits
// and -1 ("no match") stays apart from every address.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Journal/LogNames.h"

namespace StoreKinds {

// The log name StoreKinds writes under; BurnCore's start-up registers it.
inline constexpr const char* ModName = Journal::LogNames::KindLib;

// "ap_flash" -> StorIdApFlash, "cp_flash" -> StorIdCpFlash, anything else 0
// ("mem" included, which is StorIdLegacy).
int GetStorIdByStr(std::string_view StorTpStr);
// The type text of an id, or the empty text (StorIdForExt included).
std::string GetStorStrById(int StorTpId);
// StorIdApFlash or StorIdCpFlash when that window holds the whole range
// from Addr, Len bytes (the AP window tested first), else StorIdLegacy.
int GetStorIdFromLNA(int64_t Addr, int64_t Len);
// Offset inside the storage: the address itself for StorIdLegacy, the
// distance from the window base for the flashes (no upper bound), -1 below
// the base or for any other id.
int64_t GetOffstFromLNA(int StorageId, int64_t MemAddr);
// Logical address of an offset in "ap_flash" or "cp_flash"; -1 for any other
// text. The offset is not checked against the window size.
int64_t GetLNAFromStorOffst(std::string_view stor_type, int64_t offst);
// 1 for "EF" and for "EFID" followed by two digits, else 0.
int ChkEFStorTypeStrForExtStor(std::string_view stor_type_str);

// 1 when the optional storage list is given and contains "cp_flash", else 0.
int CheckOptStorCpFlashSup(const std::optional<std::string>& opt_storage_list);

// The same for any record: reads args.opt_storage_list; a record without that
// field gives 0.
template <class R>
    requires(!std::is_convertible_v<const R&, std::optional<std::string>>)
int CheckOptStorCpFlashSup(const R& args) {
    if constexpr (requires { args.opt_storage_list; }) {
        using Field = std::remove_cvref_t<decltype(args.opt_storage_list)>;
        if constexpr (std::is_same_v<Field, std::optional<std::string>>)
            return CheckOptStorCpFlashSup(args.opt_storage_list);
        else
            return CheckOptStorCpFlashSup(std::optional<std::string>(args.opt_storage_list));
    } else {
        return 0;
    }
}

} // namespace StoreKinds
