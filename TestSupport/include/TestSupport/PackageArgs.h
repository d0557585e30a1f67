#pragma once
// A parameter record set up for package runs in a scratch folder: the
// package "fw.pkg", its image-info file and extraction folder, an extractor
// program with the usual argument list, and product selection of "prod_a"
// (regeneration folder regen/prod_a_images). For the programs that link
// SetupArgs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SetupArgs/FlexRecords.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/TransPara.h"
#include "TestSupport/TempDir.h"

namespace TestSupport {

inline void UsePackageIn(SharedDefs::ParaArgs& args, const TempDir& dir, const std::string& extractor) {
    args.pkgflag = 1;
    args.arg_pkg_path_val = dir.Path("fw.pkg");
    args.arg_chk_info_path = dir.Path("imagedata.json");
    args.pkg_extract_dir = dir.Path("pkg_extract_tmp");
    args.pkg_extract_exe = extractor;
    args.pkg_extract_para_list = std::make_shared<std::vector<std::string>>(std::vector<std::string>{
        "-E", "-input", args.arg_pkg_path_val, "-info", args.arg_chk_info_path, "-dir", args.pkg_extract_dir});
    if (!args.tTransPara) args.tTransPara = std::make_shared<SharedDefs::TransParaClass>();
}

inline void SelectProductA(SharedDefs::ParaArgs& args, const TempDir& dir) {
    auto& asso = args.tTransPara->GetAssoPara();
    asso.select_product_support = 1;
    asso.selected_product = "prod_a";
    asso.old_package_defined_product = "prod_a";
    asso.select_product_finded = 1;
    asso.pkg_bins_regen_targetdir = dir.Path("regen");
    asso.selected_regen_subdir_postfix = "_images";
}

// A configured package flex entry as the configuration load makes it from a
// [pkgflx<i>] section; burnaddr is hexadecimal text.
inline std::shared_ptr<SetupArgs::TPkgFlximg> PkgFlxEntry(const std::string& filepath, const std::string& burnaddr,
                                                          const std::string& storage_type,
                                                          const std::string& bindtype) {
    auto e = std::make_shared<SetupArgs::TPkgFlximg>();
    e->filepath = filepath;
    e->burnaddr = std::stoll(burnaddr, nullptr, 16);
    e->opt_storage_type_str = storage_type;
    e->bindtype = bindtype;
    return e;
}

} // namespace TestSupport
