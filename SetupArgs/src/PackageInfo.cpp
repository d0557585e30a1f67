/*
 * Methods of the package record: reset to defaults, turning the regeneration state text into its
 * integer, and two existence checks. Those checks count a file only while the package switch is
 * on.
 */
#include "SetupArgs/PackageInfo.h"

#include <filesystem>

#include "SharedDefs/Constants.h"

namespace SetupArgs {

namespace {

int ExistsWithPackage(int64_t pkgflag, const std::string& path) {
    // With pkgflag 0 or an empty path the answer is 0 without touching the file system; an error
    // from exists also gives 0.
    if (pkgflag == 0 || path.empty()) return 0;
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? 1 : 0;
}

} // namespace

void PackageInfo::load_default() {
    pkgflag = 0;
    pkg_inicfg_regened_intv = SharedDefs::PkgInitialNoChgStateIntV;
    backward_cfg_restore_en = 0;
    pkg_bins_regen_targetdir.clear();
    pkg_drmd_pkgflx_support = 0;
    pkg_drmd_burnaddr_nocompare = 0;
    pkg_drmd_burnsize_nocheck = 0;
    pkg_extract_exe.clear();
    pkg_extract_waittime = 3600;
    arg_extract_opt = "-E";
    arg_pkg_path_opt = "-input";
    arg_pkg_path_val.clear();
    arg_info_path_opt = "-info";
    arg_info_path_val = "imagedata.json";
    // The argument list goes back to a default-constructed holder; LoadPkgInfo builds it again.
    pkg_extract_para_list = SharedDefs::DeepPtr<std::vector<std::string>>();
    arg_extract_dir_opt.clear();
    arg_extract_dir_val.clear();
    selinfo = SubSelInfo();
}

int PackageInfo::StoreAndTestRegenedV(const std::string& regened_state) {
    if (regened_state == SharedDefs::PkgInitialNoChgStateStrV) {
        pkg_inicfg_regened_intv = SharedDefs::PkgInitialNoChgStateIntV;
    } else if (regened_state == SharedDefs::PkgBwdRegenedStateStrV) {
        pkg_inicfg_regened_intv = SharedDefs::PkgBwdRegenedStateIntV;
    } else if (regened_state == SharedDefs::PkgFwdRegenedStateStrV) {
        pkg_inicfg_regened_intv = SharedDefs::PkgFwdRegenedStateIntV;
    } else {
        // An unknown text returns 0 and leaves pkg_inicfg_regened_intv unchanged; LoadPkgInfo
        // refuses the configuration on that result.
        return 0;
    }
    return 1;
}

int PackageInfo::valid_exe() const { return ExistsWithPackage(pkgflag, pkg_extract_exe); }

int PackageInfo::valid_pkg() const { return ExistsWithPackage(pkgflag, arg_pkg_path_val); }

} // namespace SetupArgs
