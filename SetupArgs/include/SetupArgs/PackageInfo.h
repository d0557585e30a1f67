#pragma once
// The records of [package_info]: the package switch, the regeneration state,
// the draw-mode switches, the outside extractor with its arguments
// (PackageInfo), and the product selection (SubSelInfo).
#include <cstdint>
#include <string>
#include <vector>

#include "SharedDefs/DeepPtr.h"

namespace SetupArgs {

class SubSelInfo {
public:
    // Puts the twelve fields back to their initial values.
    void reset() { *this = SubSelInfo(); }

    int64_t select_product_support = 0;
    std::string selected_product;
    std::string selected_base_inicfg_type;   // "uart" or "usb"
    std::string selected_base_inicfg_rec;    // path "@hash:" digest
    std::string selected_mvr_prmgrcfg_rec;   // path "@hash:" digest "@SelPrd:" product
    int64_t select_product_finded = 0;
    std::string old_package_defined_product;
    int64_t select_ovwr_storcfg = 1;
    int64_t selected_regen_sub_targedir = 1;
    std::string selected_regen_subdir_postfix = "_images";
    int64_t select_mvr_ovwrcfg_explicit = 0;
    std::string select_mvr_ovwrcfg_path;
};

class PackageInfo {
public:
    PackageInfo() { load_default(); }

    // Sets every field to its initial value; selinfo becomes a new record and
    // the extractor argument list a new empty list.
    void load_default();
    void reset() { load_default(); }
    // 1, with pkg_inicfg_regened_intv set to the state's number, for
    // "initial_no_change", "backward_restored" or "forward_regened" (exact
    // text); else 0 with the number unchanged.
    int StoreAndTestRegenedV(const std::string& regened_state);
    // 1 when pkgflag is set and something exists at the extractor path (or
    // the package path); else 0. Nothing is logged.
    int valid_exe() const;
    int valid_pkg() const;

    int64_t pkgflag = 0;
    int64_t pkg_inicfg_regened_intv = 0;
    int64_t backward_cfg_restore_en = 0;
    std::string pkg_bins_regen_targetdir;
    int64_t pkg_drmd_pkgflx_support = 0;
    int64_t pkg_drmd_burnaddr_nocompare = 0;
    int64_t pkg_drmd_burnsize_nocheck = 0;
    std::string pkg_extract_exe;
    int64_t pkg_extract_waittime = 3600; // seconds
    std::string arg_extract_opt;
    std::string arg_pkg_path_opt;
    std::string arg_pkg_path_val;
    std::string arg_info_path_opt;
    std::string arg_info_path_val;
    // Handed to the parameter record by sharing.
    SharedDefs::DeepPtr<std::vector<std::string>> pkg_extract_para_list;
    std::string arg_extract_dir_opt;
    std::string arg_extract_dir_val;
    SubSelInfo selinfo;
};

} // namespace SetupArgs
