// The near-name rule on any configuration text. When a key or section the
// tool wants is missing, the name offered in its place ("<name> stands
// there: a typo?")
// - stands in the text: a section of it, or a key of the wanted section;
// - is not one the tool reads (ReadSections, ReadKeys), nor the wanted one;
// - is the nearest: within the wanted name's slack, and no other name that
//   stands there and could be offered is nearer.
// And none is passed over: when nothing is offered, no name that could be
// lies within the slack.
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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Fuzz::Require;

namespace {

const std::string kTypo = " stands there: a typo?";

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
    const std::vector<std::string>* read = SetupArgs::ReadKeys(section);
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
        CheckOffer(section, sections, SetupArgs::ReadSections(), offered->substr(1, offered->size() - 2));
    } else {
        CheckOffer(section, sections, SetupArgs::ReadSections(), std::nullopt);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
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
        {"package_info", "pkg_extract_exe"}};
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
