#pragma once
// Path conversion of a product's base ini: its [config] may name keys whose
// values are relative to the base ini's folder or to the tool folder; those
// values become absolute as they are copied into the top configuration file.
#include <map>
#include <string>

#include "SetupArgs/IniFile.h"

namespace SetupArgs {

class BaseIniPathConvPara {
public:
    explicit BaseIniPathConvPara(std::string base_cfg_abspath_) : base_cfg_abspath(std::move(base_cfg_abspath_)) {}

    // Reads the switch and the two pair lists from basecf's [config];
    // 0, or ParameterError for a pair without ":".
    int ParsePathConvCfg(const IniFile& basecf);
    // fname against the base ini's folder (absolute and "" unchanged).
    std::string GetBaseIniBsAbsFile(const std::string& fname) const;
    // The value of section/key, converted when it is a path key, into
    // pathconv_result_val; 0, or ParameterError for a file-folder key while
    // the base ini path is not absolute.
    int DoConvPath(const IniFile& basecf, const std::string& section, const std::string& key);
    // 1 for a [config] key that configures the conversion (never copied).
    int ChkCfgKeyForPathConv(const std::string& section, const std::string& key) const;

    std::string base_cfg_abspath;
    const std::string path_convert_filter1_starts = "path_convert";
    const std::string path_convert_filter2_starts = "pathconv";
    int64_t path_convert_cfg_avail_val = 0;
    std::map<std::string, std::string> pathconv_to_file_basedir_pairs_dict; // section -> key
    std::map<std::string, std::string> pathconv_to_tool_basedir_pairs_dict;
    std::string pathconv_result_val;
};

} // namespace SetupArgs
