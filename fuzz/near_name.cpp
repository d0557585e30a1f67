// The near-name rule on any configuration text. When a key or section the
// tool wants is missing, the name offered in its place ("<name> stands
// there: a typo?")
// - stands in the text: a section of it, or a key of the wanted section;
// - is not one the tool reads, nor the wanted one;
// - is the nearest: within the wanted name's slack, and no other name that
//   stands there and could be offered is nearer;
// - is what the remedy renames, whole ("rename [<section>] to [<wanted>]",
//   "rename <key> to <wanted> under [<section>]"), whatever bytes it holds.
// And none is passed over: when nothing is offered, no name that could be
// lies within the slack.
//
// The names the tool reads are this target's own table (ReadNames below),
// written out from what the configuration readers take, not the rule's
// lists: a name dropped from those lists or mistyped in them is offered as a
// slip, or a real slip is not, and a property fails. Each name of the table
// is also tried alone once at the start, so that no such fault waits for the
// fuzzer to spell the name.
//
// Input: a first line "<section> <key>" names a wanted key besides the
// image keys the tool needs; the rest is the configuration text.
#include "QuietLogs.h"
#include "Require.h"
#include "SetupArgs/AbsentKey.h"
#include "SetupArgs/IniFile.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Fuzz::Require;

namespace {

const std::string kTypo = " stands there: a typo?";

// What the tool reads: every section, and the keys of the sections whose
// keys it names near names for. A key any image section reads is meant as
// written in each of them (a key pasted into the wrong image section is
// misplaced, not mistyped). The flex sections' keys are those of a plain
// flex file and of a chip-id choice list (files 1 to 5, ids and compare
// sequences 0 to 5). The package section's keys include the product keys
// and the one the product selection writes back (selected_mvr_ovwrcfg_ini_info).
struct ReadNames {
    std::vector<std::string> sections;
    std::map<std::string, std::vector<std::string>> keys;
};

ReadNames MakeReadNames() {
    ReadNames r;
    r.sections = {"config",   "control",   "security",    "agentboot",    "bootloader", "bootld2",
                  "system",   "cp_system", "storage_cfg", "package_info", "test"};
    const std::vector<std::string> image{
        // [agentboot]
        "headpath", "agpath", "tool_basedir", "agloadskip",
        // [bootloader]; [system] as it with syspath, sysloadskip
        "sign_raw_hdpath", "blpath", "blloadskip", "burnaddr", "syspath", "sysloadskip",
        // [bootld2]
        "headaddr_check_flag",
        // [cp_system]
        "cp_syspath", "cp_sysloadskip"};
    for (const char* section : {"agentboot", "bootloader", "bootld2", "system", "cp_system"}) r.keys[section] = image;
    r.keys["package_info"] = {
        "pkgflag", "pkg_inicfg_regened_state", "backward_cfg_restore_en", "pkg_drmd_pkgflx_support",
        "pkg_drmd_burnaddr_nocompare", "pkg_drmd_burnsize_nocheck", "pkg_extract_exe", "pkg_extract_waittime",
        "arg_extract_opt", "arg_pkg_path_opt", "arg_pkg_path_val", "arg_info_path_opt", "arg_info_path_val",
        "arg_extract_dir_opt", "arg_extract_dir_val",
        // product selection
        "select_product_support", "pkg_bins_regen_targetdir", "old_package_defined_product", "selected_product",
        "select_ovwr_storcfg", "selected_regen_sub_targedir", "selected_regen_subdir_postfix",
        "selected_base_inicfg_rec", "selected_base_inicfg_type", "selected_mvr_prmgrcfg_rec",
        "select_mvr_ovwrcfg_explicit", "select_mvr_ovwrcfg_path", "selected_mvr_ovwrcfg_ini_info"};
    std::vector<std::string> flex{"choose_path_by_chipid", "filepath", "storage_type", "burnaddr", "bindtype",
                                  "file_optional_or_forced", "select_chipid_mode", "flxchoc_allow_getattr_dbg"};
    for (int i = 1; i <= 5; ++i) flex.push_back("filepath" + std::to_string(i));
    for (int i = 0; i <= 5; ++i) {
        flex.push_back("index" + std::to_string(i) + "_chipid");
        flex.push_back("index" + std::to_string(i) + "_compseq");
    }
    for (int i = 0; i < 20; ++i) {
        r.sections.push_back("flexfile" + std::to_string(i));
        r.sections.push_back("pkgflx" + std::to_string(i));
        r.keys["flexfile" + std::to_string(i)] = flex;
    }
    return r;
}

const ReadNames& Read() {
    static const ReadNames names = MakeReadNames();
    return names;
}

// The keys the tool reads in section, all of them; none when it names no
// near key there.
const std::vector<std::string>* ReadKeys(const std::string& section) {
    const auto found = Read().keys.find(section);
    return found == Read().keys.end() ? nullptr : &found->second;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Edits from a to b (insert, delete, replace, swap of two neighbours), case
// ignored: the oracle's own count, by the recurrence on prefixes, row by row.
std::size_t Edits(std::string_view a0, std::string_view b0) {
    const std::string a = Lower(a0), b = Lower(b0);
    std::vector<std::size_t> before(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t best = std::min(prev[j] + 1, cur[j - 1] + 1);
            best = std::min(best, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) best = std::min(best, before[j - 2] + 1);
            cur[j] = best;
        }
        before.swap(prev);
        prev.swap(cur);
    }
    return prev[b.size()];
}

// A slip of the keyboard: one edit in a name of 4 to 6 letters, two in a
// longer one, none in a shorter one.
std::size_t Slack(std::size_t length) { return length <= 3 ? 0 : length <= 6 ? 1 : 2; }

bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The name offered at the end of text after prefix, or none; text must be
// exactly prefix + "(" + name + kTypo + ")" when one is offered.
// The line without an offer is prefix without its last blank.
std::optional<std::string> Offered(const std::string& text, const std::string& prefix) {
    if (text == prefix.substr(0, prefix.size() - 1)) return std::nullopt;
    const std::string tail = std::string(kTypo) + ")";
    Require(text.size() >= prefix.size() + 1 + tail.size() && text.rfind(prefix + "(", 0) == 0 && text.ends_with(tail),
            "a missing name's line says it, then what stands there");
    return text.substr(prefix.size() + 1, text.size() - prefix.size() - 1 - tail.size());
}

// The rule for one wanted name among present; offered is what the tool said.
void CheckOffer(const std::string& wanted, const std::vector<std::string>& present,
                const std::vector<std::string>& read, const std::optional<std::string>& offered) {
    const std::size_t slack = Slack(wanted.size());
    std::vector<std::string> candidates;
    for (const std::string& name : present)
        if (name != wanted && !Holds(read, name)) candidates.push_back(name);
    std::size_t nearest = slack + 1;
    for (const std::string& name : candidates) {
        // A name longer than the wanted one by more than the slack is never near.
        const std::size_t gap = name.size() > wanted.size() ? name.size() - wanted.size() : wanted.size() - name.size();
        if (gap <= slack) nearest = std::min(nearest, Edits(wanted, name));
    }
    if (!offered) {
        Require(nearest > slack, "a name within the slack that the tool does not read is offered");
        return;
    }
    Require(Holds(present, *offered), "an offered name stands in the text");
    Require(*offered != wanted, "the wanted name itself is not offered");
    Require(!Holds(read, *offered), "an offered name is not one the tool reads");
    Require(Edits(wanted, *offered) == nearest, "an offered name is the nearest, within the slack");
}

void CheckKey(const SetupArgs::IniFile& conf, const std::string& section, const std::string& key) {
    const std::vector<std::string>* read = ReadKeys(section);
    const auto standing = SetupArgs::NearKeyStanding(&conf, section, key);
    if (!read || !conf.HasSection(section) || conf.HasOption(section, key)) {
        Require(!standing, "a key is offered only for an absent key of a section whose keys are all known");
        return;
    }
    std::optional<std::string> offered;
    if (standing) {
        Require(standing->text.size() > kTypo.size() && standing->text.ends_with(kTypo), "an offer says its name");
        offered = standing->text.substr(0, standing->text.size() - kTypo.size());
        Require(standing->hint == "rename " + *offered + " to " + key + " under [" + section + "]",
                "the remedy renames the offered key");
    }
    CheckOffer(key, conf.OwnOptions(section), *read, offered);
}

// What the missing image file's line says about the wanted section and key.
void CheckAbsent(const SetupArgs::IniFile& conf, const std::string& section, const std::string& key) {
    const SetupArgs::AbsentKey absent = SetupArgs::DescribeAbsentKey(&conf, "c.ini", section, key);
    if (conf.HasOption(section, key)) return;
    if (conf.HasSection(section)) {
        const std::string prefix = "[" + section + "] has no " + key + " ";
        const auto offered = Offered(absent.text, prefix);
        const auto standing = SetupArgs::NearKeyStanding(&conf, section, key);
        Require(offered.has_value() == standing.has_value() && (!offered || *offered + kTypo == standing->text),
                "the missing key's line offers the key standing in its place");
        return;
    }
    const std::vector<std::string> sections = conf.Sections();
    if (sections.empty()) return;
    const auto offered = Offered(absent.text, "c.ini has no [" + section + "] ");
    if (offered) {
        Require(offered->size() >= 2 && offered->front() == '[' && offered->back() == ']',
                "an offered section is written as one");
        const std::string name = offered->substr(1, offered->size() - 2);
        CheckOffer(section, sections, Read().sections, name);
        Require(absent.hint == "rename [" + name + "] to [" + section + "]", "the remedy renames the offered section");
    } else {
        CheckOffer(section, sections, Read().sections, std::nullopt);
    }
}

// Every name of the table, alone in a text where the tool wants the name
// with one more letter, is not offered: the tool reads it as written. Run
// once, before any input, so that a name the rule's lists drop or misspell
// is caught without the fuzzer having to spell it.
void CheckTableNamesAreNotOffered() {
    for (const auto& [section, keys] : Read().keys) {
        for (const std::string& key : keys) {
            SetupArgs::IniFile conf;
            conf.ReadString("[" + section + "]\n" + key + " = 1\n");
            if (!SetupArgs::NearKeyStanding(&conf, section, key + "_")) continue;
            std::fprintf(stderr, "[%s] %s offered for %s_\n", section.c_str(), key.c_str(), key.c_str());
            Require(false, "a key the tool reads is not offered as a slip");
        }
    }
    for (const std::string& section : Read().sections) {
        SetupArgs::IniFile conf;
        conf.ReadString("[" + section + "]\nk = 1\n");
        const std::string wanted = section + "_";
        if (SetupArgs::DescribeAbsentKey(&conf, "c.ini", wanted, "k").text == "c.ini has no [" + wanted + "]") continue;
        std::fprintf(stderr, "[%s] offered for [%s]\n", section.c_str(), wanted.c_str());
        Require(false, "a section the tool reads is not offered as a slip");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    CheckTableNamesAreNotOffered();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t eol = std::min(input.find('\n'), input.size());
    const std::string_view first = input.substr(0, eol);
    const std::string_view text = input.substr(std::min(eol + 1, input.size()));

    SetupArgs::IniFile conf;
    try {
        conf.ReadStringPassingOver(text);
    } catch (const SetupArgs::IniError&) {
        return 0;
    }
    std::vector<std::pair<std::string, std::string>> wanted{
        {"agentboot", "agpath"}, {"bootloader", "blpath"},   {"bootld2", "blpath"},
        {"system", "syspath"},   {"cp_system", "cp_syspath"}, {"system", "burnaddr"},
        {"package_info", "pkg_extract_exe"}, {"flexfile0", "burnaddr"}, {"flexfile19", "burnaddr"}};
    // The reader folds keys to lower case: a wanted key is as the tool asks
    // for it, a name without NUL bytes.
    if (const std::size_t blank = first.find(' ');
        blank != std::string_view::npos && first.size() <= 128 && first.find('\0') == std::string_view::npos)
        wanted.emplace_back(std::string(first.substr(0, blank)), Lower(first.substr(blank + 1)));
    for (const auto& [section, key] : wanted) {
        CheckKey(conf, section, key);
        CheckAbsent(conf, section, key);
    }
    return 0;
}
