#include "SetupArgs/PreLoadPara.h"

#include "CfgLoadLog.h"
#include "FlashWindowChecks.h"
#include "LoadInternal.h"
#include "CfgGetOpt.h"
#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/FlashLayout.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

int PreLoadConstPara(const std::optional<std::string>& cfgfile, TPreLoadPara& out) {
    SharedDefs::TakeConfigRefusal(); // what an earlier load refused is not this one's cause
    std::string path;
    if (cfgfile && !cfgfile->empty()) {
        if (!SharedDefs::PathExists(*cfgfile)) {
            return CfgFileNotExist("LoadPara", *cfgfile);
        }
        path = *cfgfile;
    } else {
        path = GetDefaultCfgFile();
        if (const int ret = SetTopCfgFile(path)) return ret;
    }
    if (!SharedDefs::PathExists(path)) {
        return CfgFileNotExist("LoadPara", path);
    }

    IniFile conf;
    if (const int ret = detail::ReadCfgFile(path, conf)) return ret;

    TPreLoadPara values;
    const std::string sec = "storage_cfg";
    try {
        if (conf.HasSection(sec)) {
            if (conf.HasOption(sec, "ap_flash_size"))
                values.ap_flash_size = CfgGetHex(conf, sec, "ap_flash_size", 0x400000, CfgOnBad::Refuse);
            if (conf.HasOption(sec, "cp_flash_size"))
                values.cp_flash_size = CfgGetHex(conf, sec, "cp_flash_size", 0x100000, CfgOnBad::Refuse);
            if (conf.HasOption(sec, "cp_flash_base_addr"))
                values.cp_flash_base_addr = CfgGetHex(conf, sec, "cp_flash_base_addr", 0x8800000, CfgOnBad::Refuse);
        }
    } catch (const CfgRefusedError&) {
        return SharedDefs::ParameterError; // the read has named section, key and value
    }
    // The windows the load would refuse are not published here either.
    if (const int ret = CheckFlashWindows(
            FlashKeyValues(values.ap_flash_size, values.cp_flash_size, values.cp_flash_base_addr)))
        return ret;

    detail::PublishFlashLayout(SharedDefs::FlashLayoutOf(values));
    out = values;
    return 0;
}

} // namespace SetupArgs
