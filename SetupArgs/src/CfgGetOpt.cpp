#include "CfgGetOpt.h"

#include <charconv>

#include "CfgLoadLog.h"
#include "SharedDefs/Blanks.h"
#include "SharedDefs/NumberText.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

std::optional<double> ParseFloat(std::string_view s) {
    s = SharedDefs::TrimBlanks(s);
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

// What the text should have been, for the lines about an unreadable value.
const char* KindText(std::string_view datatype) {
    if (datatype == "hex") return "a hexadecimal number";
    if (datatype == "float") return "a decimal number";
    return "a decimal integer"; // "int" and "bool"
}

std::string ValueText(const CfgValue& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return StrFormat("%g", *d);
    if (const auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    return "no value";
}

[[noreturn]] void RefuseWide(const std::string& section, const std::string& option, const std::string& text) {
    const std::string line = StrFormat("invalid config, section[%s] option[%s] value %s does not fit 32 bits",
                                       section.c_str(), option.c_str(), text.c_str());
    RefuseConfig(line, StrFormat("give [%s] %s a value from 0 to 0xFFFFFFFF", section.c_str(), option.c_str()));
    throw CfgRefusedError(line);
}

// A number a 32-bit field cannot hold as written: its 32-bit image where the
// rule takes negative values that way, 0xFFFFFFFF for a clamp to judge, or
// refused.
int64_t OutsideField(const std::string& section, const std::string& option, const std::string& text,
                     const SharedDefs::ParsedNumber& n, CfgOnBad onBad) {
    if (onBad != CfgOnBad::Wrap && onBad != CfgOnBad::Clamp) RefuseWide(section, option, text);
    if (n.negative && !n.overflow && n.magnitude <= 0x80000000u) return n.Low32();
    if (onBad == CfgOnBad::Wrap) RefuseWide(section, option, text);
    // Not the value used: the loader's clamp, which logs its own line, turns
    // it into the value its range allows.
    ParaLog().logWarn(StrFormat("config section[%s] option[%s] value \"%s\" does not fit 32 bits; read as "
                                "4294967295, which the key's range then limits",
                                section.c_str(), option.c_str(), text.c_str()));
    return 0xFFFFFFFF;
}

// The converted value, or no value when the text is not of the kind.
std::optional<CfgValue> Convert(const std::string& section, const std::string& option, const std::string& text,
                                std::string_view datatype, CfgOnBad onBad) {
    if (datatype == "int" || datatype == "hex") {
        const auto n = SharedDefs::ParseNumberText(text, datatype == "int" ? SharedDefs::kDecimalText
                                                                           : SharedDefs::kHexText);
        if (!n) return std::nullopt;
        if (const auto v = n->Fit32()) return CfgValue(static_cast<int64_t>(*v));
        return CfgValue(OutsideField(section, option, text, *n, onBad));
    }
    if (datatype == "float") {
        const auto f = ParseFloat(text);
        if (!f) return std::nullopt;
        return CfgValue(*f);
    }
    if (datatype == "bool") {
        const auto n = SharedDefs::ParseNumberText(text, SharedDefs::kDecimalText);
        if (!n) return std::nullopt;
        // A switch written as a number wider than 32 bits is refused, as
        // such a number is for any other key; any other reads as 1 only for
        // 1, and a value other than 0 is said to read as 0.
        if (n->overflow || n->magnitude > 0xFFFFFFFFu) RefuseWide(section, option, text);
        if (n->magnitude > 1 || (n->negative && n->magnitude != 0))
            CfgWarnUnreadable(section, option, text, "is not 0 or 1", "0");
        return CfgValue(int64_t{n->EqualsOne() ? 1 : 0});
    }
    return CfgValue(text);
}

// A present value that cannot be read: refused (with what to write
// instead), or the default after the warning.
CfgValue Unreadable(const std::string& section, const std::string& option, const std::string& text,
                    const std::string& problem, const std::string& remedy, const CfgValue& dflt, CfgOnBad onBad) {
    if (onBad == CfgOnBad::Refuse) {
        const std::string line = StrFormat("invalid config, section[%s] option[%s] value \"%s\" %s",
                                           section.c_str(), option.c_str(), text.c_str(), problem.c_str());
        RefuseConfig(line, StrFormat("write [%s] %s %s", section.c_str(), option.c_str(), remedy.c_str()));
        throw CfgRefusedError(line);
    }
    CfgWarnUnreadable(section, option, text, problem, ValueText(dflt));
    return dflt;
}

} // namespace

void CfgWarnUnreadable(const std::string& section, const std::string& option, const std::string& text,
                       const std::string& problem, const std::string& used) {
    ParaLog().logWarn(StrFormat("config section[%s] option[%s] value \"%s\" %s; %s used instead", section.c_str(),
                                option.c_str(), text.c_str(), problem.c_str(), used.c_str()));
}

CfgValue CfgGetOpt(const IniFile& cfg, const std::string& section, const std::string& option,
                   const CfgValue& dflt, std::string_view datatype, CfgOnBad onBad) {
    if (!cfg.HasOption(section, option)) {
        ParaLog().log(StrFormat("CfgGetOpt except:section[%s] and option[%s]", section.c_str(), option.c_str()));
        return dflt;
    }
    std::string text;
    try {
        text = cfg.Get(section, option);
    } catch (const IniError& e) {
        // references that cannot be expanded: the text as written
        return Unreadable(section, option, cfg.GetRaw(section, option), std::string("cannot be read: ") + e.what(),
                          "with references that exist (a percent sign itself as %%)", dflt, onBad);
    }
    if (auto v = Convert(section, option, text, datatype, onBad)) return *v;
    return Unreadable(section, option, text, std::string("is not ") + KindText(datatype),
                      std::string("as ") + KindText(datatype), dflt, onBad);
}

std::optional<int64_t> CfgGetNumOr(const IniFile& cfg, const std::string& section, const std::string& option,
                                   std::optional<int64_t> dflt, std::string_view datatype, CfgOnBad onBad) {
    const CfgValue d = dflt ? CfgValue(*dflt) : CfgValue();
    const CfgValue v = CfgGetOpt(cfg, section, option, d, datatype, onBad);
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    return std::nullopt;
}

int64_t CfgGetInt(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt,
                  CfgOnBad onBad) {
    return *CfgGetNumOr(cfg, section, option, dflt, "int", onBad);
}

int64_t CfgGetHex(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt,
                  CfgOnBad onBad) {
    return *CfgGetNumOr(cfg, section, option, dflt, "hex", onBad);
}

int64_t CfgGetBool(const IniFile& cfg, const std::string& section, const std::string& option, int64_t dflt,
                   CfgOnBad onBad) {
    return *CfgGetNumOr(cfg, section, option, dflt, "bool", onBad);
}

double CfgGetFloat(const IniFile& cfg, const std::string& section, const std::string& option, double dflt) {
    return std::get<double>(CfgGetOpt(cfg, section, option, dflt, "float"));
}

std::string CfgGetStr(const IniFile& cfg, const std::string& section, const std::string& option,
                      const std::string& dflt, CfgOnBad onBad) {
    return std::get<std::string>(CfgGetOpt(cfg, section, option, dflt, "str", onBad));
}

} // namespace SetupArgs
