#pragma once
// The records of the numbered flex sections ("flexfile0".."flexfile19",
// TFleximg) and package flex sections ("pkgflx0".."pkgflx19", TPkgFlximg):
// their data, the tests that decide whether an entry can be burned, and the
// marks the loaders set. Validity answers 1 or 0 and logs its reasons.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace SetupArgs {

class TFleximg {
public:
    TFleximg() { ClrAllChoiceInfo(); }

    // 1 for "cp_flash" exactly.
    int IsOptStorTypeForCP() const;
    // 1 for "ap_flash" exactly or the empty text.
    int IsOptStorTypeForAP() const;
    // Every candidate file of a chip-id choice entry must exist, unless the
    // entry is marked lost-but-forced; an empty list is not valid.
    int chk_valid_for_flxchoc() const;
    // Whether the entry can be burned. An entry without a burn address (its
    // burnaddr key was present but malformed) never can; an AP or CP flash
    // entry at address 0 neither; a choice entry is judged by its candidate
    // files; otherwise its file must exist, or the entry be lost-but-forced.
    int valid() const;

    int ChkLostButForceValid() const { return static_cast<int>(lost_but_forced_valid); }
    void SetLostButForceValid();
    int ChkFlxChocLostButFrcValid() const { return static_cast<int>(chocflx_lost_but_frc_valid); }
    void SetFlxChocLostButFrcValid() { chocflx_lost_but_frc_valid = 1; }
    int ChkFlxChoosePathByCidOn() const { return static_cast<int>(choose_path_by_chipid); }
    // Clears the chip-id choice state; the other fields stay.
    void ClrAllChoiceInfo();

    std::string flexname = "flexfile0";
    std::optional<std::string> filepath;
    // No value: the burnaddr key held no hexadecimal number.
    std::optional<int64_t> burnaddr = 0;
    std::string opt_storage_type_str;   // "ap_flash", "cp_flash", an external storage, or "" (AP)
    std::string bindtype;
    int64_t file_optional_or_forced = 0;
    int64_t lost_but_forced_valid = 0;

    // Chip-id choice state.
    int64_t choose_path_by_chipid = 0;
    std::vector<std::pair<std::string, std::string>> flx_choice_item_list; // (chip id, absolute path)
    int64_t choice_universal_data_size = 0;
    std::string select_chipid_mode; // "file_chipid_by_ordered_index" or "file_chipid_by_compare_seq"
    int64_t chocflx_lost_but_frc_valid = 0;
    int64_t flxchoc_allow_getattr_dbg = 0;
};

class TPkgFlximg {
public:
    // Address 0 is allowed only for a bind type beginning "PKGFLXEF"
    // (external storage); then the file must exist.
    int valid() const;

    std::string flexname = "PkgFlx0";
    std::optional<std::string> filepath;
    int64_t burnaddr = 0;
    std::string opt_storage_type_str;
    std::string bindtype;
};

} // namespace SetupArgs
