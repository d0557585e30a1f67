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

int PreLoadConstPara(const std::optional<std::string>& cfgfile, TPreLoadPara& out) {
    std::lock_guard<std::mutex> lk(ConfigLoadLock());
    SharedDefs::TakeConfigRefusal(); // what an earlier load refused is not this one's cause
    try {
        SharedDefs::ParaArgs scratch;
        std::shared_ptr<CfgRecords> rec;
        // As the load answers: a failure after a stop was seen is the
        // stop's, and a stop once the file is read publishes nothing.
        const int ret = detail::CheckAsTheLoad(cfgfile, scratch, rec);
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
