#include "SetupArgs/PreLoadPara.h"

#include <exception>
#include <memory>

#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "SetupArgs/LoadPara.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/UserBreak.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// The load's own reading of the file onto a record of its own: the windows
// come from where the load takes them (the storage list, the selected
// product's layout) and pass the load's checks. Nothing is published here.
int CheckAsTheLoad(const std::optional<std::string>& cfgfile, std::shared_ptr<CfgRecords>& rec) {
    SharedDefs::ParaArgs scratch;
    scratch.cfgfile = cfgfile.value_or("");
    if (!scratch.cfgfile.empty()) return detail::ReadConfiguration(scratch, detail::ReadFor::Check, rec);
    // The default file becomes the top one only once it is accepted; until
    // then it is so for this read alone, whose names resolve as the load's.
    const TopCfgFileOnThisThread asTop(GetDefaultCfgFile());
    return detail::ReadConfiguration(scratch, detail::ReadFor::Check, rec);
}

} // namespace

int PreLoadConstPara(const std::optional<std::string>& cfgfile, TPreLoadPara& out) {
    std::lock_guard<std::mutex> lk(ConfigLoadLock());
    SharedDefs::TakeConfigRefusal(); // what an earlier load refused is not this one's cause
    try {
        std::shared_ptr<CfgRecords> rec;
        // As the load answers: a failure after a stop was seen is the
        // stop's, and a stop once the file is read publishes nothing.
        const int ret = CheckAsTheLoad(cfgfile, rec);
        if (ret != 0 && !SharedDefs::UserBreakTaken()) return ret;
        if (SharedDefs::CommandStopped()) return detail::BrokenOff("PreLoadConstPara");
        if (!cfgfile || cfgfile->empty()) {
            if (const int ret = SetTopCfgFile(GetDefaultCfgFile())) return ret;
        }
        TPreLoadPara values;
        values.ap_flash_size = rec->storage_cfg.ap_flash_size;
        values.cp_flash_size = rec->storage_cfg.cp_flash_size;
        values.cp_flash_base_addr = rec->storage_cfg.cp_flash_base_addr;
        detail::PublishFlashLayout(SharedDefs::FlashLayoutOf(values));
        out = values;
        return 0;
    } catch (const SharedDefs::UserBreak&) {
        return detail::BrokenOff("PreLoadConstPara");
    } catch (const std::exception& e) {
        ParaLog().logError(StrFormat("PreLoadConstPara except %s", e.what()));
        return SharedDefs::UnknownExceptError;
    }
}

} // namespace SetupArgs
