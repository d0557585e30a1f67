// The body of product selection generation: records in [package_info] which
// product the package selects and from which inputs, reloads the package
// product frame, then generates from the product.
#include <algorithm>

#include "CfgLoadLog.h"
#include "LoaderUtil.h"
#include "ProductDeck/FrameStore.h"
#include "ProductDeck/ProductDeckClass.h"
#include "SharedDefs/ErrorCodes.h"
#include "prodsel/ProdSel.h"
#include "regen/ItemEdits.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

const std::string kSect = "package_info";

// The product name goes into a file name: one plain path component only.
bool PlainComponent(const std::string& name) {
    // The product becomes part of a file name, so it must be non-empty and contain no '/', '\\' or
    // NUL (the three-character set includes the NUL) and no ".." anywhere: "prodA" passes, while
    // "a..b" and "../x" are rejected.
    return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Puts the path on the record and then runs the loader on that record; branch3 passes "". A
// nonzero code is logged in hex and returned unchanged.
int LoadMvrFrame(SharedDefs::ParaArgs& args, const std::string& path) {
    args.mvr_prmgrcfg_path = path;
    const int r = ProductDeck::LdMVRPrMgrProc(args);
    if (r != 0)
        ParaLog().logError(StrFormat("PrSelGenProdSelCfg LdMVRPrMgrProc %s failed 0x%x", path.c_str(),
                                     static_cast<unsigned>(r)));
    return r;
}

} // namespace

// The selection is recorded only when product selection is supported. Every check before the first
// write to cf returns ParameterError and leaves cf untouched.
int PrSelGenProdSelCfg(RegenArgs& a, IniFile& cf) {
    const SharedDefs::TrAssoParaClass& asso = AssoPara(a.args);
    if (asso.GetSelProdSupport() == 0) {
        ParaLog().logDebug("PrSelGenProdSelCfg skip, GetSelProdSupport False.");
        return 0;
    }
    const std::string& iniType = asso.GetSelBsIniCfgType();
    if (iniType != "uart" && iniType != "usb") {
        ParaLog().logError(StrFormat("PrSelGenProdSelCfg selected_base_inicfg_type %s illegal", iniType.c_str()));
        return SharedDefs::ParameterError;
    }
    // Type "uart" gives 0 and "usb" gives 1; anything else has already returned.
    const int select_uart_or_usb = iniType == "uart" ? 0 : 1;
    RegenCtl* ctl = a.tRgMdSynCtl;
    if (!ctl) {
        ParaLog().logError("PrSelGenProdSelCfg failed, tRgMdSynCtl para not exist");
        return SharedDefs::ParameterError;
    }
    const std::vector<std::string> keys = ctl->GetCfgKeys();
    // A section can be listed among the keys and still yield no items, so the two cases are
    // checked and logged separately.
    if (std::find(keys.begin(), keys.end(), kSect) == keys.end()) {
        ParaLog().logError(StrFormat("PrSelGenProdSelCfg section %s not exist", kSect.c_str()));
        return SharedDefs::ParameterError;
    }
    const std::optional<RegenItems> items = ctl->GetSectionItems(kSect);
    if (!items) {
        ParaLog().logError(StrFormat("PrSelGenProdSelCfg section %s item none", kSect.c_str()));
        return SharedDefs::ParameterError;
    }

    const std::string* selected = FindItem(*items, "selected_product");
    if (!selected) {
        ParaLog().logError("PrSelGenProdSelCfg key selected_product  not exist");
        return SharedDefs::ParameterError;
    }
    const std::string product = *selected;
    int select_product_changed = 0;
    // A 1 means the key was added or its value replaced; select_product_changed carries that into
    // the state handed to the later steps.
    if (RegenItemTestAndSetVal(cf, kSect, "selected_product", product) == 1) {
        select_product_changed = 1;
        ctl->SetCfgChged();
        ParaLog().log(StrFormat("PrSelGenProdSelCfg selected_product update %s", product.c_str()));
    }
    ParaLog().logDebug("PrSelGenProdSelCfg suc");

    // With no mvr_prmgrcfg item the record keeps this form, with no path, digest or product. With
    // one, path "p.cfg", digest "ab12" and product "X" give "p.cfg@hash:ab12@SelPrd:X", so an edit
    // to the file's contents changes the record.
    std::string record = "@hash:@SelPrd:";
    std::string ovwrInfo;  // recorded in selected_mvr_ovwrcfg_ini_info
    std::string ovwrApply; // handed to the generation
    if (const std::string* prmgr = FindItem(*items, "mvr_prmgrcfg")) {
        const std::string path = *prmgr;
        record = path + "@hash:" + loaders::FileDigestHex(path) + "@SelPrd:" + product;
        if (const int r = LoadMvrFrame(a.args, path)) return r;
        // A zero return from the loader is not enough; the frame must also exist and report load
        // state 1.
        if (!a.args.tMVRPRFrm || a.args.tMVRPRFrm->GetLoadStat() != 1) {
            ParaLog().logError(StrFormat("PrSelGenProdSelCfg LdMVRPrMgrProc %s GetLoadStat 0", path.c_str()));
            return SharedDefs::ParameterError;
        }
        // An explicit path is passed to the generation but left out of ovwrInfo, so the recorded
        // info is removed below.
        if (asso.GetSelMVROvwrCfgExplicit() == 1) {
            ovwrApply = asso.GetSelMVROvwrCfgPath();
            ParaLog().log("PrSelGenProdSelCfg mvr_ovwrcfg_ini_path branch1 ");
        } else {
            if (!PlainComponent(product)) {
                ParaLog().logError(
                    StrFormat("PrSelGenProdSelCfg selected_product %s cannot name a file", product.c_str()));
                return SharedDefs::ParameterError;
            }
            // For product "X" and type "usb" this gives
            // "./product_sets/mvr_products/X_ovwrcfg_usb.ini"; the same path is recorded and
            // applied.
            ovwrInfo = ovwrApply = "./product_sets/mvr_products/" + product + "_ovwrcfg_" + iniType + ".ini";
            ParaLog().log("PrSelGenProdSelCfg mvr_ovwrcfg_ini_path branch2 ");
        }
    } else {
        ParaLog().log("PrSelGenProdSelCfg mvr_ovwrcfg_ini_path branch3 ");
        // With no manager item, ovwrApply stays "", which names no overwrite ini.
        if (const int r = LoadMvrFrame(a.args, "")) return r;
    }

    if (RegenItemTestAndSetVal(cf, kSect, "selected_mvr_prmgrcfg_rec", record) == 1) {
        ctl->SetCfgChged();
        ParaLog().log(StrFormat("PrSelGenProdSelCfg mvr_prmgrcfg update %s", record.c_str()));
    }
    ParaLog().log(StrFormat("PrSelGenProdSelCfg mvr_ovwrcfg_ini_path branch4, %s ", ovwrInfo.c_str()));
    if (ovwrInfo.empty()) {
        // RemoveOption's result decides whether a change is marked, so a run that finds no info to
        // remove marks nothing.
        if (cf.HasSection(kSect) && cf.RemoveOption(kSect, "selected_mvr_ovwrcfg_ini_info")) {
            ctl->SetCfgChged();
            ParaLog().log("PrSelGenProdSelCfg mvr_ovwrcfg_ini_info removed");
        }
    } else if (RegenItemTestAndSetVal(cf, kSect, "selected_mvr_ovwrcfg_ini_info", ovwrInfo) == 1) {
        ctl->SetCfgChged();
        ParaLog().log(StrFormat("PrSelGenProdSelCfg mvr_ovwrcfg_ini_info update %s", ovwrInfo.c_str()));
    }

    SelGenBaseCfgPara state(product, select_product_changed, select_uart_or_usb);
    // This flag is set to 1 on every run, whether or not the record above changed.
    state.SetMVRPrMgrCfgChg(1);
    state.SetMVROvwrCfgPath(ovwrApply);
    state.SetCargSyncMode(ctl->GetCargSyncMode());

    // The base ini merge runs before the storage step. The first failure returns its code, and the
    // edits already made to cf stay in memory.
    if (const int r = PrSelGenFrBaseCfg(a, cf, state)) {
        ParaLog().logError("PrSelGenProdSelCfg, PrSelGenFrBaseCfg failed");
        return r;
    }
    if (const int r = PrSelGenFrPrMgr(a, cf, state)) {
        ParaLog().logError("PrSelGenProdSelCfg, PrSelGenFrPrMgr failed");
        return r;
    }
    return 0;
}

} // namespace SetupArgs
