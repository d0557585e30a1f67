// Generation of the top configuration file from the selected product's base
// ini: stale sections out, base items in (paths converted, protected keys
// kept while nothing changed), leftover keys and flex sections out, the
// overwrite ini over it all, and the base ini recorded.
#include <algorithm>
#include <map>

#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "LoaderUtil.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "prodsel/BaseIniPathConv.h"
#include "prodsel/OvwrBaseIni.h"
#include "prodsel/PackageKeyGuard.h"
#include "prodsel/ProdSel.h"
#include "prodsel/ProductFind.h"
#include "regen/ItemEdits.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

using KeyMap = std::map<std::string, std::vector<std::string>>;

// Keys whose values the top file keeps while neither the base ini nor the
// product changed: the ports and rates of the bench, and the image files.
KeyMap ProtectedKeys() {
    // One list per section. [config] gets a port key and an associated port key for each line
    // index from 0 to gMaxLineNum-1, e.g. line_0_com and line_0_snd_ass_com.
    KeyMap m;
    auto& config = m["config"];
    for (int n = 0; n < SharedDefs::gMaxLineNum; ++n) {
        config.push_back(StrFormat("line_%d_com", n));
        config.push_back(StrFormat("line_%d_snd_ass_com", n));
    }
    config.push_back("snd_ass_port_baud");
    config.push_back("agbaud");
    m["storage_cfg"] = {"format_path"};
    m["bootloader"] = {"blpath", "burnaddr", "blloadskip"};
    m["bootld2"] = {"blpath", "burnaddr", "blloadskip"};
    m["system"] = {"syspath", "sysloadskip", "burnaddr"};
    m["cp_system"] = {"cp_syspath", "cp_sysloadskip", "burnaddr"};
    return m;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Removes only the first equal entry, and nothing when s is absent.
void TakeOff(std::vector<std::string>& v, const std::string& s) {
    const auto it = std::find(v.begin(), v.end(), s);
    if (it != v.end()) v.erase(it);
}

} // namespace

int PrSelGenFrBaseCfg(RegenArgs& a, IniFile& cf, const SelGenBaseCfgPara& state) {
    const SharedDefs::TrAssoParaClass& asso = AssoPara(a.args);
    if (asso.GetSelProdSupport() == 0) {
        ParaLog().logDebug("PrSelGenFrBaseCfg fail,  GetSelProdSupport False.");
        return SharedDefs::ParameterError;
    }

    const std::string& product = state.selected_product;
    // When the MVR product manager config changed, the frame held in args is searched instead of
    // the associated parameters' frame.
    const Frame& mvr = state.GetMVRPrMgrCfgChg() == 1 ? a.args.tMVRPRFrm : asso.GetMVRPRFrm();
    int found = 0;
    // found and a null tProductSel are checked separately; both return PkgProdSelectNotFindError,
    // but each logs a different line.
    const auto sel = FindSelProd(product, mvr, asso.GetProductDeck(), found);
    if (found == 0) {
        ParaLog().logError(StrFormat("PrSelGenFrBaseCfg , tProductSel %s not  exist", product.c_str()));
        return SharedDefs::PkgProdSelectNotFindError;
    }
    ParaLog().log(StrFormat("PrSelGenFrBaseCfg , tProductSel %s  exist, local or mvr  %d", product.c_str(),
                            sel.select_product_loc_or_mvr));
    if (!sel.tProductSel) {
        ParaLog().logError(
            StrFormat("PrSelGenFrBaseCfg GetSelProd , new_selected_product %s not  exist", product.c_str()));
        return SharedDefs::PkgProdSelectNotFindError;
    }
    // Ini files of a package product are outside input.
    const bool fromPackage = sel.select_product_loc_or_mvr == 1;

    // select_uart_or_usb 0 picks the UART base ini; any other value picks the USB one.
    const std::string base_cfg_file_path = state.select_uart_or_usb == 0 ? sel.tProductSel->GetBaseUartCfgPath()
                                                                         : sel.tProductSel->GetBaseUsbCfgPath();
    const std::string base_cfg_abspath = GetDefaultAbsFile(base_cfg_file_path);
    if (!loaders::PathExists(base_cfg_abspath)) {
        ParaLog().logError(
            StrFormat("LPrSelGenFrBaseCfg failed, base_cfg_file_path(%s) not exist", base_cfg_abspath.c_str()));
        return SharedDefs::ParameterError;
    }

    KeyMap protectedKeys;
    // Protected keys are filled only when the base ini and the selected product are both
    // unchanged; otherwise the map stays empty and every base value is written over the top file.
    if (PrSelChkBsIniCfgChg(a, base_cfg_file_path) == 0 && state.select_product_changed == 0) {
        ParaLog().logDebug("LPrSelGenFrBaseCfg , base_cfg_file_path no change");
        protectedKeys = ProtectedKeys();
    }

    IniFile basecf;
    if (const int r = detail::ReadCfgFile(base_cfg_abspath, basecf)) return r;
    ParaLog().logDebug("BaseIniPathConvPara init");
    BaseIniPathConvPara conv(base_cfg_abspath);
    // Must run before the item loop, since ChkCfgKeyForPathConv and DoConvPath read the switch and
    // pairs it fills.
    if (const int r = conv.ParsePathConvCfg(basecf)) {
        ParaLog().logError("PrSelGenFrBaseCfg ParsePathConvCfg failed");
        return r;
    }
    if (const int r = BaseIniCoherentChk(basecf)) {
        ParaLog().logError("PrSelGenFrBaseCfg BaseIniCoherentChk failed");
        return r;
    }
    // The overwrite ini is enabled only for package products. It is read here, before any edit to
    // cf, so a read failure returns with cf untouched.
    const OvwrBaseIniPara ovwr(fromPackage ? 1 : 0, state.GetMVROvwrCfgPath());
    if (ovwr.read_result != 0) return ovwr.read_result;

    ParaLog().logDebug(StrFormat("PrSelGenFrBaseCfg tSelGenBaseCfgPara.GetCargSyncMode() %lld",
                                 static_cast<long long>(state.GetCargSyncMode())));
    // Sections of the top file that the base ini lacks are cleared. [package_info] is spared, and
    // so are pkgflx sections in the package-bin sync mode.
    std::vector<std::string> stale;
    for (const std::string& name : cf.Sections()) {
        if (name == "package_info") continue;
        if (state.GetCargSyncMode() == SharedDefs::SynPkgBinsRegenIniCfgFile && name.rfind("pkgflx", 0) == 0)
            continue;
        if (!basecf.HasSection(name)) stale.push_back(name);
    }
    if (const int r = PrSelGenClrCmnSects(a, cf, stale)) return r;

    // Flex sections of the base ini are collected so that PrSelGenClearFlexs keeps them after the
    // loop.
    std::vector<std::string> reserved_flex_section_list;
    for (const std::string& section : basecf.Sections()) {
        if (section.rfind("flexfile", 0) == 0) reserved_flex_section_list.push_back(section);
        // leftovers starts as every key the top file has in this section. Each key handled below
        // is taken off, and whatever remains is removed after the key loop.
        std::vector<std::string> leftovers = cf.HasSection(section) ? cf.OwnOptions(section) : std::vector<std::string>{};
        const auto prot = protectedKeys.find(section);
        const std::vector<std::string> filtered = prot == protectedKeys.end() ? std::vector<std::string>{} : prot->second;
        // The leftovers set up above are never used for [package_info], so the top file keeps all
        // of that section's keys.
        if (section == "package_info") {
            ParaLog().logWarn("PrSelGenFrBaseCfg section 'package_info' ignored");
            continue;
        }
        for (const std::string& key : basecf.OwnOptions(section)) {
            // Conversion config keys are not taken off leftovers, so any copy of them in the top
            // file is removed.
            if (conv.ChkCfgKeyForPathConv(section, key) == 1) continue;
            // A protected key keeps the top file's value only while RegenItemTestMiss gives 0 for
            // it; otherwise it is written like any other key.
            if (Contains(filtered, key) && RegenItemTestMiss(cf, section, key) == 0) {
                ParaLog().logDebug(StrFormat("PrSelGenFrBaseCfg %s[%s] filtered", section.c_str(), key.c_str()));
                TakeOff(leftovers, key);
                continue;
            }
            // For package products a host command key is taken off leftovers, so the top file's
            // value is neither overwritten nor removed.
            if (fromPackage && IsHostCmdKey(section, key)) {
                LogHostCmdKeyKept("PrSelGenFrBaseCfg", section, key);
                TakeOff(leftovers, key);
                continue;
            }
            if (const int r = conv.DoConvPath(basecf, section, key)) {
                ParaLog().logError("PrSelGenFrBaseCfg DoConvPath failed");
                return r;
            }
            // DoConvPath overwrites pathconv_result_val on every call, so val is valid only until
            // the next key.
            const std::string& val = conv.pathconv_result_val;
            // The guard checks the converted value, which is the value that will be stored.
            if (fromPackage)
                if (const int r = PackagePathRefused("PrSelGenFrBaseCfg", a.args, section, key, val))
                    return r;
            // Only a real change marks the configuration as changed, and that flag decides later
            // whether the file is rewritten.
            if (RegenItemTestAndSetVal(cf, section, key, val) == 1) {
                a.tRgMdSynCtl->SetCfgChged();
                LogItemUpdate("PrSelGenFrBaseCfg", section, key, val);
            }
            TakeOff(leftovers, key);
        }
        // Host command keys that the top file has but the package base ini lacks are also kept.
        if (fromPackage)
            std::erase_if(leftovers, [&](const std::string& key) { return IsHostCmdKey(section, key); });
        if (leftovers.empty()) continue;
        // The change flag is set as soon as leftovers is non-empty, even when none of those keys
        // is then found in cf.
        a.tRgMdSynCtl->SetCfgChged();
        for (const std::string& key : leftovers) {
            if (!cf.HasOption(section, key)) continue;
            ParaLog().logWarn(StrFormat("PrSelGenFrBaseCfg remove old %s[%s]=%s ", section.c_str(), key.c_str(),
                                        cf.GetRaw(section, key).c_str()));
            cf.RemoveOption(section, key);
        }
    }

    // Flex clearing and the overwrite ini come after the merge, so overwrite items win over base
    // items.
    PrSelGenClearFlexs(a, cf, reserved_flex_section_list);
    if (const int r = ovwr.ProcOvwrItems(a, cf)) return r;

    // The record pairs the base ini path as configured with a digest of the file's content, e.g.
    // "p.ini@hash:<hex>", so it changes when the content changes under the same path.
    const std::string rec = base_cfg_file_path + "@hash:" + loaders::FileDigestHex(base_cfg_abspath);
    if (RegenItemTestAndSetVal(cf, "package_info", "selected_base_inicfg_rec", rec) == 1) {
        a.tRgMdSynCtl->SetCfgChged();
        ParaLog().logDebug(StrFormat("PrSelGenFrBaseCfg package_info[selected_base_inicfg_rec]=%s update", rec.c_str()));
    }
    return 0;
}

} // namespace SetupArgs
