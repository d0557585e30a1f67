#include "SetupArgs/AbsentKey.h"

#include <algorithm>
#include <cctype>

#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/StrFormat.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Edit distance where swapping two neighbours counts as one edit, as it is
// one slip of the keyboard ("bootlaoder").
std::size_t Distance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

// Short names are near only by one edit: two would turn most into others.
std::size_t Slack(std::size_t length) { return length <= 3 ? 0 : length <= 6 ? 1 : 2; }

// The sections the tool reads, and the keys of the image sections: a name
// the tool reads is meant as written, never a slip for another.
const std::vector<std::string>& KnownSections() {
    static const std::vector<std::string> names{"config",    "control",    "security",     "agentboot",
                                                "bootloader", "bootld2",   "system",       "cp_system",
                                                "storage_cfg", "package_info", "test"};
    return names;
}
const std::vector<std::string>& KnownImageKeys() {
    static const std::vector<std::string> names{
        "agpath",       "agloadskip",     "tool_basedir",   "blpath",         "blloadskip",
        "headpath",     "sign_raw_hdpath", "burnaddr",      "headaddr_check_flag", "syspath",
        "sysloadskip",  "cp_syspath",     "cp_sysloadskip"};
    return names;
}

// The key of an image type's file; "" for a type without one. The image
// sections are named after their types.
const char* ImagePathKey(const std::string& imgtype) {
    if (imgtype == "agentboot") return "agpath";
    if (imgtype == "bootloader" || imgtype == "bootld2") return "blpath";
    if (imgtype == "system") return "syspath";
    if (imgtype == "cp_system") return "cp_syspath";
    return "";
}

std::string Typo(const std::string& stands) { return " (" + stands + " stands there: a typo?)"; }

} // namespace

std::optional<std::string> NearName(std::string_view wanted, const std::vector<std::string>& present,
                                    const std::vector<std::string>& known) {
    const std::string want = Lower(wanted);
    std::optional<std::string> best;
    std::size_t bestDistance = Slack(want.size()) + 1;
    for (const std::string& name : present) {
        if (name == wanted) continue;
        const std::string folded = Lower(name);
        if (std::any_of(known.begin(), known.end(), [&](const std::string& k) { return Lower(k) == folded; }))
            continue;
        if (const std::size_t d = Distance(want, folded); d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return best;
}

AbsentKey DescribeAbsentKey(const IniFile* conf, const std::string& file, const std::string& section,
                            const std::string& key) {
    const std::string give = StrFormat("write %s = <the image file> under [%s] in %s", key.c_str(),
                                       section.c_str(), file.c_str());
    if (!conf) return {StrFormat("[%s] has no %s", section.c_str(), key.c_str()), give};
    if (conf->HasOption(section, key))
        return {StrFormat("[%s] %s is empty", section.c_str(), key.c_str()),
                StrFormat("give [%s] %s the path of the image file", section.c_str(), key.c_str())};
    if (conf->HasSection(section)) {
        if (const auto near = NearName(key, conf->OwnOptions(section), KnownImageKeys()))
            return {StrFormat("[%s] has no %s", section.c_str(), key.c_str()) + Typo(*near),
                    StrFormat("rename %s to %s under [%s]", near->c_str(), key.c_str(), section.c_str())};
        return {StrFormat("[%s] has no %s", section.c_str(), key.c_str()), give};
    }
    const std::vector<std::string> sections = conf->Sections();
    if (sections.empty())
        return {StrFormat("%s holds no section, so no [%s] %s", file.c_str(), section.c_str(), key.c_str()),
                StrFormat("check that %s is the configuration meant (it is empty), then %s", file.c_str(),
                          give.c_str())};
    if (const auto near = NearName(section, sections, KnownSections()))
        return {StrFormat("%s has no [%s]", file.c_str(), section.c_str()) + Typo("[" + *near + "]"),
                StrFormat("rename [%s] to [%s]", near->c_str(), section.c_str())};
    return {StrFormat("%s has no [%s]", file.c_str(), section.c_str()), give};
}

std::optional<AbsentKey> DescribeAbsentImageFile(const IniFile* conf, const std::string& imgtype) {
    const std::string key = ImagePathKey(imgtype);
    if (key.empty()) return std::nullopt;
    return DescribeAbsentKey(conf, GetTopCfgFile().value_or("config.ini"), imgtype, key);
}

} // namespace SetupArgs
