/*
 * Gives the section readers short forms of the typed reads of CfgGetOpt.h, each passing its own
 * onBad through, with a few forms fixed to a stricter rule: SkipFlag and Path always refuse an
 * unreadable value. TimeLimit is the one read that takes the key as text and checks the number
 * itself, so its rule is "a whole number from 1 up" and not a CfgOnBad choice. CountOf and
 * ParseHexNumber are text helpers that read no configuration at all.
 */
#include "CfgRead.h"

#include <cctype>
#include <limits>

#include "CfgGetOpt.h"
#include "CfgLoadLog.h"
#include "SharedDefs/NumberText.h"
#include "SharedDefs/StrFormat.h"

namespace SetupArgs::cfgread {

int64_t Int(const IniFile& c, const std::string& sec, const std::string& key, int64_t def, CfgOnBad onBad) {
    return CfgGetInt(c, sec, key, def, onBad);
}
int64_t Hex(const IniFile& c, const std::string& sec, const std::string& key, int64_t def, CfgOnBad onBad) {
    return CfgGetHex(c, sec, key, def, onBad);
}
int64_t Bool(const IniFile& c, const std::string& sec, const std::string& key, int64_t def, CfgOnBad onBad) {
    return CfgGetBool(c, sec, key, def, onBad);
}
int64_t SkipFlag(const IniFile& c, const std::string& sec, const std::string& key) {
    return CfgGetBool(c, sec, key, 0, CfgOnBad::Refuse);
}
std::optional<int64_t> BoolOrNone(const IniFile& c, const std::string& sec, const std::string& key) {
    return CfgGetNumOr(c, sec, key, std::nullopt, "bool");
}
int64_t TimeLimit(const IniFile& c, const std::string& sec, const std::string& key, int64_t def) {
    // The presence check comes first, so an absent limit gives def without the "CfgGetOpt except"
    // info line.
    if (!c.HasOption(sec, key)) return def;
    // Read as text under Warn: an unexpandable reference gives "" after its warning, which then
    // fails the parse below and also gets the error line.
    const std::string text = CfgGetStr(c, sec, key, "");
    const auto number = SharedDefs::ParseNumberText(text, SharedDefs::kDecimalText);
    const auto value = number ? number->Int64() : std::nullopt;
    // Zero and negative numbers fall through to def as well: "0" logs "invalid config, <key> 0,
    // set to <def>".
    if (value && *value >= 1) return *value;
    ParaLog().logError(SharedDefs::StrFormat("invalid config, %s %s, set to %lld", key.c_str(), text.c_str(),
                                             static_cast<long long>(def)));
    return def;
}
std::string Str(const IniFile& c, const std::string& sec, const std::string& key, const std::string& def,
                CfgOnBad onBad) {
    return CfgGetStr(c, sec, key, def, onBad);
}
std::string Path(const IniFile& c, const std::string& sec, const std::string& key) {
    return CfgGetStr(c, sec, key, "", CfgOnBad::Refuse);
}

int CountOf(const std::string& text, const std::string& pat) {
    // An empty pattern would match at every position and the search below would never advance, so
    // it counts as none.
    if (pat.empty()) return 0;
    int n = 0;
    // The next search starts past the end of the match, so "aaaa" holds "aa" twice, not three
    // times.
    for (size_t p = text.find(pat); p != std::string::npos; p = text.find(pat, p + pat.size())) ++n;
    return n;
}

std::optional<int64_t> ParseHexNumber(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    // At most one prefix is taken off; "0x" alone leaves nothing and gives none on the next line.
    if (e - b >= 2 && text[b] == '0' && (text[b + 1] == 'x' || text[b + 1] == 'X')) b += 2;
    if (b == e) return std::nullopt;
    uint64_t v = 0;
    for (size_t i = b; i < e; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(ch)) return std::nullopt;
        const unsigned d = std::isdigit(ch) ? ch - '0' : (std::tolower(ch) - 'a' + 10);
        // Keeps v * 16 + d within int64: "7FFFFFFFFFFFFFFF" is accepted, while "8000000000000000"
        // is refused at its last digit.
        if (v > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - d) / 16) return std::nullopt;
        v = v * 16 + d;
    }
    return static_cast<int64_t>(v);
}

} // namespace SetupArgs::cfgread
