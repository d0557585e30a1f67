// The last step of product selection generation: the selected product's
// format path into [storage_cfg].
#include "CfgLoadLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "prodsel/ProdSel.h"
#include "prodsel/ProductFind.h"
#include "regen/ItemEdits.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

// The selection switch is checked only here; calling PrSelGenStorageCfg directly skips that check.
int PrSelGenFrPrMgr(RegenArgs& a, IniFile& cf, const SelGenBaseCfgPara& state) {
    if (AssoPara(a.args).GetSelProdSupport() == 0) {
        ParaLog().logDebug("PrSelGenFrPrMgr fail,  GetSelProdSupport False.");
        return SharedDefs::ParameterError;
    }
    return PrSelGenStorageCfg(a, cf, state);
}

int PrSelGenStorageCfg(RegenArgs& a, IniFile& cf, const SelGenBaseCfgPara& state) {
    // A disabled storage overwrite counts as success, so the caller's generation goes on.
    if (AssoPara(a.args).GetPrSelStorOvwrSup() == 0) {
        ParaLog().logDebug("PrSelGenStorageCfg skip, GetPrSelStorOvwrSup 0.");
        return 0;
    }
    if (!a.tRgMdSynCtl) {
        ParaLog().logError("PrSelGenStorageCfg failed, tRgMdSynCtl para not exist");
        return SharedDefs::ParameterError;
    }
    int found = 0;
    // Unlike PrSelGenFrBaseCfg, this always searches the frame and deck held in args, not those of
    // the associated parameters.
    const auto sel = FindSelProd(state.selected_product, a.args.tMVRPRFrm, a.args.tProductDeck, found);
    if (found == 0 || !sel.tProductSel) {
        ParaLog().logWarn(StrFormat("PrSelGenStorageCfg, tProductSel %s not  exist, ", state.selected_product.c_str()));
        return SharedDefs::ParameterError;
    }
    // format_path is written whenever it differs, even when PrSelGenFrBaseCfg kept it as a
    // protected key.
    if (RegenItemTestAndSetVal(cf, "storage_cfg", "format_path", sel.tProductSel->GetFmtPath()) == 1) {
        a.tRgMdSynCtl->SetCfgChged();
        ParaLog().log("PrSelGenStorageCfg format_path update");
    }
    ParaLog().logDebug("PrSelGenStorageCfg suc");
    return 0;
}

} // namespace SetupArgs
