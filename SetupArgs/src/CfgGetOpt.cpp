#include "CfgGetOpt.h"

#include <charconv>

#include "CfgLoadLog.h"
#include "SharedDefs/NumberText.h"

namespace SetupArgs {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::optional<double> ParseFloat(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars takes no sign of its own and would read "0x.." as 0.
    if (s.empty() || s.front() == '+' || s.front() == '-' || s.find_first_of("xX") != std::string_view::npos)
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return negative ? -v : v;
}

// The converted value, or no value when the text is not of the kind.
std::optional<CfgValue> Convert(const std::string& text, std::string_view datatype) {
    if (datatype == "int" || datatype == "hex") {
        const auto n = SharedDefs::ParseNumberText(text, datatype == "int" ? SharedDefs::kDecimalText
                                                                           : SharedDefs::kHexText);
        if (!n) return std::nullopt;
        if (const auto v = n->Fit32()) return CfgValue(static_cast<int64_t>(*v));
        throw CfgRangeError(text);
    }
    if (datatype == "float") {
        const auto f = ParseFloat(text);
        if (!f) return std::nullopt;
        return CfgValue(*f);
    }
    if (datatype == "bool") {
        const auto n = SharedDefs::ParseNumberText(text, SharedDefs::kDecimalText);
        if (!n) return std::nullopt;
        return CfgValue(int64_t{n->EqualsOne() ? 1 : 0});
    }
    return CfgValue(text);
}

} // namespace

CfgValue CfgGetOpt(const IniFile& cfg, const std::string& section, const std::string& option,
                   const CfgValue& dflt, std::string_view datatype) {
    try {
        if (auto v = Convert(cfg.Get(section, option), datatype)) return *v;
    } catch (const IniError&) {
        // absent section or key, or a value whose references cannot be expanded
    } catch (const CfgRangeError& e) {
        const std::string line =
            SharedDefs::StrFormat("invalid config, section[%s] option[%s] value %s does not fit 32 bits",
                                  section.c_str(), option.c_str(), e.what());
        ParaLog().logError(line);
        throw CfgRangeError(line);
    }
    ParaLog().log(SharedDefs::StrFormat("CfgGetOpt except:section[%s] and option[%s]", section.c_str(),
                                        option.c_str()));
    return dflt;
}

std::optional<int64_t> CfgGetNumOr(const IniFile& cfg, const std::string& section, const std::string& option,
                                   std::optional<int64_t> dflt, std::string_view datatype) {
    const CfgValue d = dflt ? CfgValue(*dflt) : CfgValue();
    const CfgValue v = CfgGetOpt(cfg, section, option, d, datatype);
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    return std::nullopt;
}

int64_t CfgGetInt(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt) {
    return *CfgGetNumOr(cfg, section, option, dflt, "int");
}

int64_t CfgGetHex(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt) {
    return *CfgGetNumOr(cfg, section, option, dflt, "hex");
}

int64_t CfgGetBool(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt) {
    return *CfgGetNumOr(cfg, section, option, dflt, "bool");
}

double CfgGetFloat(const IniFile& cfg, const std::string& section, const std::string& option, double dflt) {
    return std::get<double>(CfgGetOpt(cfg, section, option, dflt, "float"));
}

std::string CfgGetStr(const IniFile& cfg, const std::string& section, const std::string& option,
                      const std::string& dflt) {
    return std::get<std::string>(CfgGetOpt(cfg, section, option, dflt, "str"));
}

} // namespace SetupArgs
