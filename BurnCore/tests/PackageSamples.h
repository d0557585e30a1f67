#pragma once
// What the package-run tests share: a top configuration file that works from
// a package (bootloader, system and CP system images under cfg/), and the
// image entries of the stand-in extractor's manifest.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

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

} // namespace PackageSamples
