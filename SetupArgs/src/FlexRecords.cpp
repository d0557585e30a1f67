/*
 * Validity checks for flex image records. A path counts as present only when it is non-empty and
 * std::filesystem finds it. A single-file record needs a burn address and an existing file, unless
 * it is forced valid. A chip-id choice record needs a non-empty candidate list whose missing files
 * are all forced valid. A package record needs its file, and needs a nonzero burn address unless
 * its bind type starts with "PKGFLXEF".
 */
#include "SetupArgs/FlexRecords.h"

#include <filesystem>

#include "CfgLoadLog.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// A filesystem error is passed through error_code and counts as absent instead of throwing.
bool FileExists(const std::optional<std::string>& path) {
    if (!path || path->empty()) return false;
    std::error_code ec;
    return std::filesystem::exists(*path, ec);
}

} // namespace

int TFleximg::IsOptStorTypeForCP() const { return opt_storage_type_str == "cp_flash" ? 1 : 0; }

// An empty storage type counts as AP flash.
int TFleximg::IsOptStorTypeForAP() const {
    return opt_storage_type_str == "ap_flash" || opt_storage_type_str.empty() ? 1 : 0;
}

int TFleximg::chk_valid_for_flxchoc() const {
    if (flx_choice_item_list.empty()) {
        ParaLog().logError(StrFormat("chk_valid_for_flxchoc flexname %s, list empty", flexname.c_str()));
        return 0;
    }
    for (std::size_t i = 0; i < flx_choice_item_list.size(); ++i) {
        const std::string& path = flx_choice_item_list[i].second;
        if (!FileExists(path)) {
            ParaLog().logError(StrFormat("chk_valid_for_flxchoc flexname %s, %d:%s, file not exist", flexname.c_str(),
                                         static_cast<int>(i), path.c_str()));
            // A missing candidate fails the record unless choice files are forced valid; in that
            // case the remaining candidates are still checked and logged.
            if (ChkFlxChocLostButFrcValid() == 0) return 0;
            ParaLog().logDebug(StrFormat("chk_valid_for_flxchoc ChkFlxChocLostButFrcValid, flexname %s, filepath %s ",
                                         flexname.c_str(), filepath.value_or("").c_str()));
        } else {
            ParaLog().log(StrFormat("chk_valid_for_flxchoc flexname %s, %d:%s, file exist", flexname.c_str(),
                                    static_cast<int>(i), path.c_str()));
        }
    }
    return 1;
}

int TFleximg::valid() const {
    if (!burnaddr) {
        ParaLog().logError(StrFormat("TFleximg valid, flexname %s, burnaddr not a hexadecimal number",
                                     flexname.c_str()));
        return 0;
    }
    // A zero burn address is refused for AP or CP flash, including an empty type; other storage
    // types may use 0.
    if (*burnaddr == 0 && (IsOptStorTypeForAP() || IsOptStorTypeForCP())) return 0;
    // In chip-id choice mode only the candidate list is checked, and filepath is ignored.
    if (ChkFlxChoosePathByCidOn()) return chk_valid_for_flxchoc();
    if (FileExists(filepath)) return 1;
    if (ChkLostButForceValid()) {
        ParaLog().logDebug(StrFormat("TFleximg ChkLostButForceValid, flexname %s, filepath %s ", flexname.c_str(),
                                     filepath.value_or("").c_str()));
        return 1;
    }
    return 0;
}

void TFleximg::SetLostButForceValid() {
    lost_but_forced_valid = 1;
    ParaLog().logDebug(StrFormat("TFleximg SetLostButForceValid, flexname %s, filepath %s ", flexname.c_str(),
                                 filepath.value_or("").c_str()));
}

// Resets only the choice state; lost_but_forced_valid is left as it was.
void TFleximg::ClrAllChoiceInfo() {
    choose_path_by_chipid = 0;
    flx_choice_item_list = {};
    choice_universal_data_size = 0;
    select_chipid_mode.clear();
    chocflx_lost_but_frc_valid = 0;
    flxchoc_allow_getattr_dbg = 0;
}

int TPkgFlximg::valid() const {
    if (burnaddr == 0) {
        // substr copes with a bind type shorter than 8 characters. For example, "PKGFLXEF1" with
        // address 0 goes on to the file check, while "PKG" is refused.
        if (bindtype.substr(0, 8) != "PKGFLXEF") return 0;
        ParaLog().logDebug("PKGFLXEF burnaddr 0");
    }
    return FileExists(filepath) ? 1 : 0;
}

} // namespace SetupArgs
