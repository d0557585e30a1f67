/*
 * Builds the names of the sections and keys the tool reads, and uses them to explain a
 * configuration value that is missing. DescribeAbsentKey tries the cases in a fixed order: no
 * parsed file, key present but empty, section present without the key, file with no section at
 * all, a section name close to the wanted one, and otherwise a plain missing section. Near-name
 * guesses come from SharedDefs::NearName, checked against ReadSections or ReadKeys. Each result
 * pairs a finding with a hint.
 */
#include "SetupArgs/AbsentKey.h"

#include <algorithm>
#include <string>
#include <vector>

#include "FlexLoaders.h"
#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/NearName.h"
#include "SharedDefs/StrFormat.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// The sections the tool reads, and the keys it reads in them: a name the
// tool reads is meant as written, never a slip for another.
std::vector<std::string> NumberedSections() {
    // Eleven fixed sections, plus flexfile0 to flexfile19 and pkgflx0 to pkgflx19, for 51 names in
    // all.
    std::vector<std::string> names{"config",     "control",      "security", "agentboot", "bootloader", "bootld2",
                                   "system",     "cp_system",    "storage_cfg", "package_info", "test"};
    for (int i = 0; i < 20; ++i) {
        names.push_back("flexfile" + std::to_string(i));
        names.push_back("pkgflx" + std::to_string(i));
    }
    return names;
}
const std::vector<std::string>& KnownImageKeys() {
    static const std::vector<std::string> names{
        "agpath",       "agloadskip",     "tool_basedir",   "blpath",         "blloadskip",
        "headpath",     "sign_raw_hdpath", "burnaddr",      "headaddr_check_flag", "syspath",
        "sysloadskip",  "cp_syspath",     "cp_sysloadskip"};
    return names;
}
// A flex section names its file, or its chip-id choices of files, and
// where the file goes.
const std::vector<std::string>& KnownFlexKeys() {
    // Built once by the lambda. Choice 0 uses the plain "filepath" from the fixed list, so the
    // loop adds "filepathN" only from 1. With max_choice_cnt 2, it adds index0_chipid,
    // index0_compseq, filepath1, index1_chipid and index1_compseq.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> keys{"filepath",          "storage_type",          "burnaddr",
                                      "bindtype",          "file_optional_or_forced", "choose_path_by_chipid",
                                      "select_chipid_mode", "flxchoc_allow_getattr_dbg"};
        for (int i = 0; i < max_choice_cnt; ++i) {
            if (i > 0) keys.push_back("filepath" + std::to_string(i));
            keys.push_back("index" + std::to_string(i) + "_chipid");
            keys.push_back("index" + std::to_string(i) + "_compseq");
        }
        return keys;
    }();
    return names;
}
const std::vector<std::string>& KnownPackageKeys() {
    static const std::vector<std::string> names{
        "pkgflag", "pkg_inicfg_regened_state", "backward_cfg_restore_en", "pkg_bins_regen_targetdir",
        "pkg_drmd_pkgflx_support", "pkg_drmd_burnaddr_nocompare", "pkg_drmd_burnsize_nocheck", "pkg_extract_exe",
        "pkg_extract_waittime", "arg_extract_opt", "arg_pkg_path_opt", "arg_pkg_path_val", "arg_info_path_opt",
        "arg_info_path_val", "arg_extract_dir_opt", "arg_extract_dir_val", "select_product_support",
        "select_mvr_ovwrcfg_explicit", "select_mvr_ovwrcfg_path", "select_ovwr_storcfg", "selected_base_inicfg_rec",
        "selected_base_inicfg_type", "selected_mvr_ovwrcfg_ini_info", "selected_mvr_prmgrcfg_rec", "selected_product",
        "selected_regen_sub_targedir", "selected_regen_subdir_postfix", "old_package_defined_product"};
    return names;
}

// The key of an image type's file; "" for a type without one. The image
// sections are named after their types.
const char* ImagePathKey(const std::string& imgtype) {
    // bootloader and bootld2 share blpath. For example, "system" gives "syspath", and "security"
    // gives "".
    if (imgtype == "agentboot") return "agpath";
    if (imgtype == "bootloader" || imgtype == "bootld2") return "blpath";
    if (imgtype == "system") return "syspath";
    if (imgtype == "cp_system") return "cp_syspath";
    return "";
}

} // namespace

const std::vector<std::string>& ReadSections() {
    // A function-local static, so the list is built on the first call only, and that start is
    // thread-safe by the language.
    static const std::vector<std::string> names = NumberedSections();
    return names;
}

// Returns null for sections whose keys are not listed here (config, control, security,
// storage_cfg, test, the pkgflx sections). For those, no near-key guess is made.
const std::vector<std::string>* ReadKeys(const std::string& section) {
    static const std::vector<std::string> images{"agentboot", "bootloader", "bootld2", "system", "cp_system"};
    if (std::find(images.begin(), images.end(), section) != images.end()) return &KnownImageKeys();
    if (section == "package_info") return &KnownPackageKeys();
    // The prefix alone is not enough: "flexfile20" or "flexfileA" is not in ReadSections, so it
    // gets null.
    if (section.starts_with("flexfile") && std::find(ReadSections().begin(), ReadSections().end(), section) !=
                                               ReadSections().end())
        return &KnownFlexKeys();
    return nullptr;
}

std::optional<AbsentKey> NearKeyStanding(const IniFile* conf, const std::string& section, const std::string& key) {
    const std::vector<std::string>* known = ReadKeys(section);
    // A guess is made only when a parsed file exists, the section's keys are known, the section is
    // present and the key itself is absent.
    if (!conf || !known || !conf->HasSection(section) || conf->HasOption(section, key)) return std::nullopt;
    // The known keys go in as well, so a key the tool reads in its own right is not offered as a
    // slip for key.
    const auto near = SharedDefs::NearName(key, conf->OwnOptions(section), *known);
    if (!near) return std::nullopt;
    // Joined, not formatted: a name read from the text is said whole, whatever bytes it holds.
    return AbsentKey{SharedDefs::StandsThere(*near), "rename " + *near + " to " + key + " under [" + section + "]"};
}

AbsentKey DescribeAbsentKey(const IniFile* conf, const std::string& file, const std::string& section,
                            const std::string& key) {
    const std::string give = StrFormat("write %s = <the image file> under [%s] in %s", key.c_str(),
                                       section.c_str(), file.c_str());
    // With no parsed file, nothing more can be told than the section and key.
    if (!conf) return {StrFormat("[%s] has no %s", section.c_str(), key.c_str()), give};
    // The key is there, yet the caller is describing it as absent, so its value is taken to be
    // empty.
    if (conf->HasOption(section, key))
        return {StrFormat("[%s] %s is empty", section.c_str(), key.c_str()),
                StrFormat("give [%s] %s the path of the image file", section.c_str(), key.c_str())};
    if (conf->HasSection(section)) {
        const std::string text = StrFormat("[%s] has no %s", section.c_str(), key.c_str());
        if (const auto near = NearKeyStanding(conf, section, key)) return {text + " (" + near->text + ")", near->hint};
        return {text, give};
    }
    const std::vector<std::string> sections = conf->Sections();
    if (sections.empty())
        return {StrFormat("%s holds no section, so no [%s] %s", file.c_str(), section.c_str(), key.c_str()),
                StrFormat("check that %s is the configuration meant (it is empty), then %s", file.c_str(),
                          give.c_str())};
    // For example, a wanted [agentboot] with [agentbot] in the file gives the hint "rename
    // [agentbot] to [agentboot]".
    if (const auto near = SharedDefs::NearName(section, sections, ReadSections()))
        return {StrFormat("%s has no [%s] (", file.c_str(), section.c_str()) + SharedDefs::StandsThere("[" + *near + "]") + ")",
                "rename [" + *near + "] to [" + section + "]"};
    return {StrFormat("%s has no [%s]", file.c_str(), section.c_str()), give};
}

std::optional<AbsentKey> DescribeAbsentImageFile(const IniFile* conf, const std::string& imgtype) {
    const std::string key = ImagePathKey(imgtype);
    if (key.empty()) return std::nullopt;
    // Before any top configuration file is set, the text names "config.ini".
    return DescribeAbsentKey(conf, GetTopCfgFile().value_or("config.ini"), imgtype, key);
}

} // namespace SetupArgs
