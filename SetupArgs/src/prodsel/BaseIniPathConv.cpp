/*
 * Reads the path-conversion settings from a base ini's [config] section and rewrites option values
 * with them. Each pair list maps a section to one key whose value is a path, resolved either
 * against the tool's base directory or against the base ini's own directory. ParsePathConvCfg has
 * to run before DoConvPath, which leaves its answer in pathconv_result_val and returns only a
 * status.
 */
#include "prodsel/BaseIniPathConv.h"

#include "CfgGetOpt.h"
#include "CfgLoadLog.h"
#include "LoaderUtil.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ErrorCodes.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// Returns "" when s is all blanks; otherwise it cuts leading and trailing whitespace.
std::string Trim(const std::string& s) {
    const char* blanks = " \t\n\r\f\v";
    const std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

std::string MapText(const std::map<std::string, std::string>& m) {
    std::string out = "{";
    // The first entry is written without a comma because out is still only "{" at that point.
    for (const auto& [sect, key] : m) out += (out.size() > 1 ? ", '" : "'") + sect + "': '" + key + "'";
    return out + "}";
}

// Fills dict from the pair list of option; ParameterError at a piece without ":".
int ParsePairs(const IniFile& basecf, const char* option, std::map<std::string, std::string>& dict) {
    // A missing option leaves the map as it is and is not an error. For example, " a: b ; ;c:d"
    // gives {a: b, c: d}: pieces are trimmed, empty ones are skipped, the split is at the first
    // ':', and a later pair with the same section replaces an earlier one.
    if (!basecf.HasOption("config", option)) return 0;
    for (const std::string& raw : loaders::SplitEvery(CfgGetStr(basecf, "config", option, ""), ';')) {
        const std::string pair = Trim(raw);
        if (pair.empty()) continue;
        const std::size_t colon = pair.find(':');
        if (colon == std::string::npos) {
            ParaLog().logError(
                StrFormat("LPrSelGenFrBaseCfg failed, %s_val pairx(%s) err", option, pair.c_str()));
            return SharedDefs::ParameterError;
        }
        dict[Trim(pair.substr(0, colon))] = Trim(pair.substr(colon + 1));
    }
    return 0;
}

bool InMap(const std::map<std::string, std::string>& m, const std::string& section, const std::string& key) {
    const auto it = m.find(section);
    return it != m.end() && it->second == key;
}

} // namespace

// The switch is reset to 0 first, so a missing key turns conversion off. A refused read returns
// ParameterError before any pair list is parsed.
int BaseIniPathConvPara::ParsePathConvCfg(const IniFile& basecf) {
    path_convert_cfg_avail_val = 0;
    try {
        if (basecf.HasOption("config", "path_convert_cfg_avail"))
            path_convert_cfg_avail_val = CfgGetInt(basecf, "config", "path_convert_cfg_avail", 1);
    } catch (const CfgRefusedError&) {
        return SharedDefs::ParameterError; // the read has named section, key and value
    }
    if (path_convert_cfg_avail_val == 1) {
        if (const int r = ParsePairs(basecf, "pathconv_to_file_basedir_pairs", pathconv_to_file_basedir_pairs_dict))
            return r;
        ParaLog().logError(StrFormat("LPrSelGenFrBaseCfg pathconv_to_file_basedir_pairs_dict (%s) ",
                                     MapText(pathconv_to_file_basedir_pairs_dict).c_str()));
        if (const int r = ParsePairs(basecf, "pathconv_to_tool_basedir_pairs", pathconv_to_tool_basedir_pairs_dict))
            return r;
    }
    ParaLog().logError(StrFormat("LPrSelGenFrBaseCfg pathconv_to_tool_basedir_pairs_dict (%s) ",
                                 MapText(pathconv_to_tool_basedir_pairs_dict).c_str()));
    return 0;
}

std::string BaseIniPathConvPara::GetBaseIniBsAbsFile(const std::string& fname) const {
    return ResolveAgainst(DirPart(base_cfg_abspath, HostPlatform()), fname, HostPlatform());
}

// With conversion off, the raw value is the result. The tool-directory list is checked first, so a
// pair present in both lists resolves against the tool's base directory.
int BaseIniPathConvPara::DoConvPath(const IniFile& basecf, const std::string& section, const std::string& key) {
    const std::string value = basecf.Get(section, key);
    if (path_convert_cfg_avail_val == 0) {
        pathconv_result_val = value;
        return 0;
    }
    if (InMap(pathconv_to_tool_basedir_pairs_dict, section, key)) {
        pathconv_result_val = GetDefaultAbsFile(value);
        ParaLog().logDebug(StrFormat("DoConvPath conv to tool basedir suc (%s) ", pathconv_result_val.c_str()));
        return 0;
    }
    if (InMap(pathconv_to_file_basedir_pairs_dict, section, key)) {
        // Resolving against the base ini's directory needs an absolute base_cfg_abspath; a
        // relative one is refused rather than resolved.
        if (!IsAbsPath(base_cfg_abspath, HostPlatform())) {
            ParaLog().logError(
                StrFormat("DoConvPath error, self.base_cfg_abspath(%s) not abspath", base_cfg_abspath.c_str()));
            return SharedDefs::ParameterError;
        }
        pathconv_result_val = GetBaseIniBsAbsFile(value);
        ParaLog().logDebug(StrFormat("DoConvPath conv to file basedir suc (%s) ", pathconv_result_val.c_str()));
        return 0;
    }
    // A (section, key) pair in neither list keeps its raw value.
    pathconv_result_val = value;
    return 0;
}

// Returns 1 only for a [config] key that starts with either filter prefix; rfind(prefix, 0) == 0
// is the starts-with test.
int BaseIniPathConvPara::ChkCfgKeyForPathConv(const std::string& section, const std::string& key) const {
    if (section != "config") return 0;
    if (key.rfind(path_convert_filter1_starts, 0) != 0 && key.rfind(path_convert_filter2_starts, 0) != 0) return 0;
    ParaLog().logDebug(StrFormat("ChkCfgKeyForPathConv config[%s] path convert filtered", key.c_str()));
    return 1;
}

} // namespace SetupArgs
