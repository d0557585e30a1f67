// [package_info]: the package switch, the regeneration state, the draw-mode
// switches and the outside extractor's program and argument list; then the
// product selection. Also the default (empty) package product frame.
#include <memory>
#include <tuple>

#include "CfgLoadLog.h"
#include "SharedDefs/NumberText.h"
#include "ProductDeck/FrameStore.h"
#include "CfgGetOpt.h"
#include "CfgRead.h"
#include "CjkGuard.h"
#include "PackageLoaders.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

const char* const kSect = "package_info";

bool Has(const IniFile& conf, const char* key) { return conf.HasOption(kSect, key); }

// An absent key gives 0; a present one is read as a boolean with 0 as its default.
int64_t BoolOr0(const IniFile& conf, const char* key) { return Has(conf, key) ? CfgGetBool(conf, kSect, key, 0) : 0; }

std::string StrOr(const IniFile& conf, const char* key, const std::string& absent,
                  CfgOnBad onBad = CfgOnBad::Warn) {
    // onBad tells CfgGetStr what to do with an unreadable value: plain option texts only warn,
    // while PathOr passes Refuse.
    return Has(conf, key) ? CfgGetStr(conf, kSect, key, "", onBad) : absent;
}

// A configured path, refused when unreadable; the empty text when absent.
std::string PathOr(const IniFile& conf, const char* key, const std::string& absent) {
    return StrOr(conf, key, absent, CfgOnBad::Refuse);
}

// A present key switches the restore on, except for an explicit 0.
int64_t ReadBackwardRestore(const IniFile& conf) {
    if (!Has(conf, "backward_cfg_restore_en")) return 0;
    const auto n =
        SharedDefs::ParseNumberText(CfgGetStr(conf, kSect, "backward_cfg_restore_en", ""), SharedDefs::kDecimalText);
    // Only a value that parses as decimal without overflow and equals 0 switches the restore off;
    // a value that fails to parse or overflows counts as on.
    return n && !n->overflow && n->magnitude == 0 ? 0 : 1;
}

// name in the folder of the package file, normalised.
std::string InPackageFolder(const std::string& pkgPath, const std::string& name) {
    const Platform plat = HostPlatform();
    // The package's folder part is taken under host platform rules, and name is resolved against
    // it.
    return ResolveAgainst(DirPart(pkgPath, plat), name, plat);
}

} // namespace

int LoadPkgInfo(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    PackageInfo& pi = rec.package_info;
    // A configuration without the section resets the whole package record and lets the load go on;
    // the product selection is then not read here.
    if (!conf.HasSection(kSect)) {
        pi.reset();
        return 0;
    }
    pi.pkgflag = BoolOr0(conf, "pkgflag");

    // An absent state counts as the initial unchanged state, so only a present but unknown text is
    // refused.
    std::string state(SharedDefs::PkgInitialNoChgStateStrV);
    if (Has(conf, "pkg_inicfg_regened_state"))
        state = CfgGetStr(conf, kSect, "pkg_inicfg_regened_state", "");
    else
        ParaLog().logDebug("config, pkg_inicfg_regened_state default");
    if (pi.StoreAndTestRegenedV(state) != 1)
        return RefuseConfig(
            StrFormat("invalid config, section[package_info] option[pkg_inicfg_regened_state] value \"%s\" is not "
                      "a regeneration state",
                      state.c_str()),
            StrFormat("write [package_info] pkg_inicfg_regened_state as %s, %s or %s, or leave it out (the package "
                      "runs set it themselves)",
                      std::string(SharedDefs::PkgInitialNoChgStateStrV).c_str(),
                      std::string(SharedDefs::PkgBwdRegenedStateStrV).c_str(),
                      std::string(SharedDefs::PkgFwdRegenedStateStrV).c_str()),
            SharedDefs::PkgIniCfgRegenStateErr);

    pi.backward_cfg_restore_en = ReadBackwardRestore(conf);
    pi.pkg_drmd_pkgflx_support = BoolOr0(conf, "pkg_drmd_pkgflx_support");
    pi.pkg_drmd_burnaddr_nocompare = BoolOr0(conf, "pkg_drmd_burnaddr_nocompare");
    pi.pkg_drmd_burnsize_nocheck = BoolOr0(conf, "pkg_drmd_burnsize_nocheck");
    // The extractor program defaults to unpackr.exe and resolves as a default file, while the
    // package path resolves as an image file.
    pi.pkg_extract_exe = GetDefaultAbsFile(PathOr(conf, "pkg_extract_exe", "unpackr.exe"));
    // The extraction wait is read as a time limit with 3600 when absent.
    pi.pkg_extract_waittime = cfgread::TimeLimit(conf, kSect, "pkg_extract_waittime", 3600);
    pi.arg_extract_opt = StrOr(conf, "arg_extract_opt", "-E");
    pi.arg_pkg_path_opt = StrOr(conf, "arg_pkg_path_opt", "-input");
    pi.arg_pkg_path_val = GetImageAbsFile(PathOr(conf, "arg_pkg_path_val", ""));

    // When the check is on, a package path holding Chinese bytes ends the load. The logger is
    // switched on first so the error is written even if logging was off.
    if (chk_chinese_forbid() != 0 && find_chinese_bytes(pi.arg_pkg_path_val)) {
        ParaLog().setOn();
        ParaLog().logError(
            StrFormat("LoadPara failed, arg_pkg_path_val  %s, contain chinese ", pi.arg_pkg_path_val.c_str()));
        return SharedDefs::ChineseCharsErr;
    }

    // The info and extract-folder arguments are filled only when pkgflag is on and the package
    // file exists; otherwise all four are cleared below.
    if (pi.valid_pkg() == 1) {
        pi.arg_info_path_opt = StrOr(conf, "arg_info_path_opt", "-info");
        pi.arg_info_path_val = Has(conf, "arg_info_path_val")
                                   ? GetImageAbsFile(PathOr(conf, "arg_info_path_val", ""))
                                   : InPackageFolder(pi.arg_pkg_path_val, "imagedata.json");
        pi.arg_extract_dir_opt = StrOr(conf, "arg_extract_dir_opt", "-dir");
        pi.arg_extract_dir_val = Has(conf, "arg_extract_dir_val")
                                     ? GetImageAbsFile(PathOr(conf, "arg_extract_dir_val", ""))
                                     : InPackageFolder(pi.arg_pkg_path_val, "pkg_extract_tmp");
        // An empty name is no file to check: an extractor may take it as its
        // own current folder, or write its image-info file anywhere.
        for (const auto& [key, value, what] : {
                 // An absent key falls back to a name beside the package. A present key is
                 // resolved as an image file, and any value that ends up empty is refused, naming
                 // the key and what to write instead.
                 std::tuple{"arg_info_path_val", &pi.arg_info_path_val,
                            "the image-info file for the extractor to write (or leave the key out for "
                            "imagedata.json beside the package)"},
                 std::tuple{"arg_extract_dir_val", &pi.arg_extract_dir_val,
                            "a folder for the extractor to fill, outside the tool folder and holding no file of the "
                            "run: an empty folder or one not there yet (or leave the key out for pkg_extract_tmp "
                            "beside the package)"}})
            if (value->empty())
                return RefuseConfig(
                    StrFormat("invalid config, section[package_info] option[%s] is empty: it names no file", key),
                    StrFormat("write [package_info] %s as %s", key, what));
    } else {
        // Cleared entries stay in the argument list as empty strings.
        pi.arg_info_path_opt.clear();
        pi.arg_info_path_val.clear();
        pi.arg_extract_dir_opt.clear();
        pi.arg_extract_dir_val.clear();
    }

    // Handed to the extractor as separate arguments, never through a shell.
    pi.pkg_extract_para_list = std::make_shared<std::vector<std::string>>(std::vector<std::string>{
        pi.arg_extract_opt, pi.arg_pkg_path_opt, pi.arg_pkg_path_val, pi.arg_info_path_opt, pi.arg_info_path_val,
        pi.arg_extract_dir_opt, pi.arg_extract_dir_val});

    // A missing package or extractor is only logged and the load goes on. With pkgflag 0 both
    // checks give 0, so both errors are logged then too.
    if (pi.valid_pkg() == 0)
        ParaLog().logError(StrFormat("invalid config, pkg extract pkg \"%s\"", pi.arg_pkg_path_val.c_str()));
    if (pi.valid_exe() == 0)
        ParaLog().logError(StrFormat("invalid config, pkg extract exe \"%s\"", pi.pkg_extract_exe.c_str()));

    // The product-selection load decides this function's result.
    return LoadPkgSubSel(args, conf, rec);
}

int ChkAndLdDefaultMVR(SharedDefs::ParaArgs& args, const IniFile& /*conf*/, const CfgRecords& rec) {
    // A product frame that already exists is kept as it is.
    if (args.tMVRPRFrm) return 0;
    // With product selection on, a missing frame is refused with ParameterError rather than
    // replaced by the default one.
    if (rec.package_info.selinfo.select_product_support == 1) {
        ParaLog().logError("ChkAndLdDefaultMVR failed, select_product_support 1, tMVRPRFrm not  exist");
        return SharedDefs::ParameterError;
    }
    // The manager configuration path is cleared before the default frame is loaded.
    args.mvr_prmgrcfg_path.clear();
    const int ret = ProductDeck::LdMVRPrMgrProc(args);
    // A nonzero result is logged in hexadecimal and handed back unchanged.
    if (ret != 0) {
        ParaLog().logError(StrFormat("ChkAndLdDefaultMVR LdMVRPrMgrProc failed 0x%x", static_cast<unsigned>(ret)));
        return ret;
    }
    return 0;
}

} // namespace SetupArgs
