#pragma once
// A product's overwrite ini: items that take precedence over its base ini,
// applied over the merged top configuration file. Only products of the
// package's product manager file get one.
#include <optional>
#include <string>

#include "SetupArgs/IniFile.h"
#include "regen/RegenArgs.h"

namespace SetupArgs {

class OvwrBaseIniPara {
public:
    // Reads the file when enabled and present (a relative path is taken
    // from the working folder); a file that cannot be read leaves the result
    // code of its read in read_result, after an error line naming it.
    OvwrBaseIniPara(int cfg_ovwr_en_val, std::string cfg_ovwr_baseini_abspath_);

    // Every item but [package_info]'s and the host command keys into cf: 0,
    // or ParameterError for an image path outside the tool's folders or
    // onto one of the tool's own files (PackagePathRefused), with the items
    // before it applied.
    int ProcOvwrItems(RegenArgs& a, IniFile& cf) const;

    int cfg_ovwr_inst_rdy = 0;
    int read_result = 0;
    std::string cfg_ovwr_baseini_abspath;
    std::optional<IniFile> ovwr_basecf;
};

} // namespace SetupArgs
