// Product selection generation on the top configuration file: read it,
// let the generation edit it in memory, rewrite it only when that changed it.
#include <stdexcept>

#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/LdCallPara.h"
#include "prodsel/CfgRewrite.h"
#include "prodsel/ProdSel.h"

namespace SetupArgs {

int PrSelGenCfgfile(RegenArgs& a) {
    const std::optional<GenTarget> target = FindTopCfgFile("PrSelGenCfgfile");
    if (!target) return SharedDefs::FileNotExistErr;
    const ParaLogOn logOn;
    IniFile cf;
    if (const int r = detail::ReadCfgFile(target->cfgfile, cf)) return r;

    if (const int r = PrSelGenProdSelCfg(a, cf)) {
        ParaLog().logError("PrSelGenCfgfile fail");
        return r;
    }
    SharedDefs::LdCallParaClass* ld = a.args.tLdCallPara.get();
    if (ld) ld->ClrP2IPrSelLoadChged();
    if (!a.tRgMdSynCtl) throw std::logic_error("PrSelGenCfgfile: no package step controller");
    RegenCtl& ctl = *a.tRgMdSynCtl;
    if (ctl.GetCfgChgVal() == 1) {
        SafeRewrite(cf, *target, a.args, [&] {
            ctl.SetPrSelCfgUpdFlag(1);
            ParaLog().log("PrSelGenCfgfile update suc");
        });
        if (ld && ld->ChkP2IPrSelGenLdStep() != 0) ld->SetP2IPrSelLoadChged();
    } else {
        ctl.SetPrSelCfgUpdFlag(0);
        ParaLog().log("PrSelGenCfgfile update skip");
    }
    return 0;
}

} // namespace SetupArgs
