/*
 * Loads a product's overwrite ini once, at construction, and later merges its items into the top
 * configuration file. ProcOvwrItems does nothing unless the constructor finished a successful
 * read. A disabled, absent or unreadable file is therefore a no-op there, and the caller must
 * check read_result itself.
 */
#include "prodsel/OvwrBaseIni.h"

#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "LoaderUtil.h"
#include "prodsel/PackageKeyGuard.h"
#include "regen/ItemEdits.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

OvwrBaseIniPara::OvwrBaseIniPara(int cfg_ovwr_en_val, std::string cfg_ovwr_baseini_abspath_)
    : cfg_ovwr_baseini_abspath(std::move(cfg_ovwr_baseini_abspath_)) {
    // A disabled overwrite or a missing file leaves both cfg_ovwr_inst_rdy and read_result at 0,
    // which is not an error.
    if (cfg_ovwr_en_val == 0 || !loaders::PathExists(cfg_ovwr_baseini_abspath)) return;
    ovwr_basecf.emplace();
    read_result = detail::ReadCfgFile(cfg_ovwr_baseini_abspath, *ovwr_basecf);
    if (read_result != 0) return;
    cfg_ovwr_inst_rdy = 1;
    ParaLog().logDebug(StrFormat("OvwrBaseIniPara path[%s] ", cfg_ovwr_baseini_abspath.c_str()));
}

int OvwrBaseIniPara::ProcOvwrItems(RegenArgs& a, IniFile& cf) const {
    // cfg_ovwr_inst_rdy is set only after a successful read, so ovwr_basecf holds a value wherever
    // it is dereferenced below.
    if (cfg_ovwr_inst_rdy == 0) return 0;
    ParaLog().logWarn("ProcOvwrItems start");
    for (const std::string& section : ovwr_basecf->Sections()) {
        if (section == "package_info") {
            ParaLog().logWarn("ProcOvwrItems section 'package_info' ignored");
            continue;
        }
        for (const std::string& key : ovwr_basecf->OwnOptions(section)) {
            // The overwrite ini always comes with the package.
            if (IsHostCmdKey(section, key)) {
                LogHostCmdKeyKept("ProcOvwrItems", section, key);
                continue;
            }
            const std::string value = ovwr_basecf->Get(section, key);
            // Returns at the first refused path; items already set stay in cf, and so does any
            // change flag already raised.
            if (const int r = PackagePathRefused("ProcOvwrItems", a.args, section, key, value))
                return r;
            if (RegenItemTestAndSetVal(cf, section, key, value) == 1) {
                a.tRgMdSynCtl->SetCfgChged();
                LogItemUpdate("ProcOvwrItems", section, key, value);
            }
        }
    }
    return 0;
}

} // namespace SetupArgs
