#pragma once
// What the package-run tests share: a top configuration file that works from
// a package (bootloader, system and CP system images under cfg/), the image
// entries of the stand-in extractor's manifest, and the walk through every
// step of a run with the host's part between the package commands.
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "RebuildShared/PkgRgMdSynCtl.h"

namespace PackageSamples {

using Json = nlohmann::ordered_json;

inline constexpr const char* TopConfig =
    "[config]\nlinenum = 1\n"
    "[package_info]\npkgflag = 1\npkg_inicfg_regened_state = initial_no_change\n"
    "[bootloader]\nblpath = cfg/bl.bin\nburnaddr = 0x0\nheadpath = bl_head.bin\n"
    "[system]\nsyspath = cfg/sys.bin\nburnaddr = 0x10000\n"
    "[cp_system]\ncp_syspath = cfg/cp.bin\nburnaddr = 0x0\n";

inline Json Image(const std::string& type, const std::string& file, int64_t addr, const std::string& data) {
    return Json{{"type", type}, {"file", file}, {"addr", addr}, {"data", data}};
}

// The three images that TopConfig names.
inline Json Images() {
    return Json::array({Image("BL", "bl.bin", 0x800000, "bootloader bytes"),
                        Image("AP", "sys.bin", 0x810000, "system bytes"),
                        Image("CP", "cp.bin", 0x8800000, "cp bytes")});
}

// A regeneration package for prod_a: the three images, a package flex image
// and the product manager file.
inline Json RegenPackage() {
    Json pkg{{"version", "111"}, {"pkgarg", {{"pkgmode", 1}, {"productname", "prod_a"}}}, {"images", Images()}};
    pkg["images"].push_back(Image("PKGFLXNV", "nv.bin", 0x900000, "nv bytes"));
    pkg["images"].push_back(Image("MVRGDPRM", "mvr/prmgr.json", 0, "{\"product_sets\": []}"));
    return pkg;
}

// How a test carries out the package commands and the host's reload.
struct RunSteps {
    std::function<int()> pkg2img; // the step's package command
    std::function<int()> reload;  // the host's reload of the top configuration
    std::function<int()> regen;   // the top configuration's regeneration
};

// Every step of a run. The product-selection generation has its own tests;
// here its phase is only closed.
inline int WalkRun(RebuildShared::PkgRgMdSynCtl& ctl, const RunSteps& run) {
    ctl.SetCurStepVal(ctl.step_product_sel_gen);
    if (const int ret = run.pkg2img()) return ret;
    ctl.FinPrSelGenCfgPhase();
    ctl.SetPrSelGenSuc();
    ctl.SetCurStepVal(ctl.step_product_sel_load);
    ctl.SetPrSelLoadSuc();
    for (int64_t step : {3, 4, 5, 6, 7, 8}) {
        ctl.SetCurStepVal(step);
        if (step == 6) {
            if (const int ret = run.reload()) return ret;
            ctl.SetReloadSuc();
            continue;
        }
        if (const int ret = run.pkg2img()) return ret;
        if (step == 5) {
            if (const int ret = run.regen()) return ret;
            ctl.SetRegenSuc();
        }
    }
    return 0;
}

} // namespace PackageSamples
