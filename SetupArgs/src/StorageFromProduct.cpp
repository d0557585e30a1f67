// The storage layout from the product selected in [package_info], looked up
// in the package product frame first, then the local one.
#include <cstdint>

#include "CfgLoadLog.h"
#include "LoaderUtil.h"
#include "ProductDeck/ProductLookup.h"
#include "SetupArgs/PathRules.h"
#include "StorageLoaders.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// The product was not found outside the package-to-image steps that need it:
// the layout takes its fall-back values.
void LoadNotFoundDefaults(StorageCfg& sc) {
    // Fall-back values: no optional storage, the AP flash holds only the CP system image, the
    // source is marked as defaults, and the result is 0.
    ParaLog().logWarn("invalid config, LoadStorFrPrCfg selected_product not exist, load default value ");
    sc.opt_storage_list.clear();
    sc.ap_flash_spec_images = {std::string(SharedDefs::FlashSpecCpSystem)};
    sc.cp_flash_spec_images.clear();
    sc.stor_cfg_src = SharedDefs::StorFrDefCfgVal;
    sc.stor_cfg_result = 0;
}

bool HasName(const std::vector<std::string>& names, std::string_view name) {
    for (const auto& n : names)
        if (n == name) return true;
    return false;
}

} // namespace

// Reads the selection that LoadPkgSubSel filled, so it must run after it; conf is not used.
int LoadStorFrPrCfg(SharedDefs::ParaArgs& args, const IniFile& /*conf*/, CfgRecords& rec) {
    const SubSelInfo& sel = rec.package_info.selinfo;
    StorageCfg& sc = rec.storage_cfg;
    const char* prodName = sel.selected_product.c_str();
    ParaLog().logDebug("LoadStorFrPrCfg Entry");

    if (sel.select_product_support != 1) {
        ParaLog().logError("invalid config, LoadStorFrPrCfg failed, select_product_support not  exist");
        return SharedDefs::ParameterError;
    }
    // A product that was not found is refused, with PkgProdSelectNotFindError, only in the
    // product-selection-generation and package-regeneration steps; any other load takes the
    // defaults and succeeds.
    if (sel.select_product_finded == 0) {
        if (loaders::InPrSelGenStep(args)) {
            ParaLog().logError("LoadStorFrPrCfg PrSelGenLdStep, product not finded yet");
            return SharedDefs::PkgProdSelectNotFindError;
        }
        if (loaders::InPkgRgStep(args)) {
            ParaLog().logError("LoadStorFrPrCfg PkgRgLdStep, product not finded yet");
            return SharedDefs::PkgProdSelectNotFindError;
        }
        LoadNotFoundDefaults(sc);
        return 0;
    }
    if (sel.select_ovwr_storcfg != 1) {
        ParaLog().logError("invalid config, LoadStorFrPrCfg failed, select_ovwr_storcfg not  match");
        return SharedDefs::ParameterError;
    }
    // Both frames are required here, whereas LoadPkgSubSel replaces a missing one with an empty
    // frame.
    if (!args.tProductDeck) {
        ParaLog().logError("invalid config, LoadStorFrPrCfg failed, tProductDeck not  exist");
        return SharedDefs::ParameterError;
    }
    if (!args.tMVRPRFrm) {
        ParaLog().logError("invalid config, LoadStorFrPrCfg failed, tMVRPRFrm not  exist");
        return SharedDefs::ParameterError;
    }

    ProductDeck::SelPrFrMSFCallPara lookup;
    lookup.selected_product = sel.selected_product;
    // The lookup is repeated against the current frames and does not rely on
    // select_product_finded.
    if (ProductDeck::GetSelProdFrLX(lookup, *args.tMVRPRFrm, *args.tProductDeck) == 0 || !lookup.tProductSel) {
        ParaLog().logError(StrFormat("LoadStorFrPrCfg , tProductSel %s not  exist, ", prodName));
        return SharedDefs::ParameterError;
    }
    const ProductDeck::ProductClass& prod = *lookup.tProductSel;

    // When the product has no AP storage, the AP size and base keep their earlier values. When it
    // has one, its base must equal APFlashBaseAddr.
    if (const auto ap = prod.GetOptStor(std::string(SharedDefs::StorTpStrAp))) {
        sc.ap_flash_size = ap->GetSize();
        sc.ap_flash_base_addr = ap->GetBaseLNA();
        if (sc.ap_flash_base_addr != SharedDefs::APFlashBaseAddr) {
            ParaLog().logError(StrFormat("LoadStorFrPrCfg , ap_flash_base_addr %lld not equal to 0x%x ",
                                         static_cast<long long>(sc.ap_flash_base_addr),
                                         static_cast<unsigned>(SharedDefs::APFlashBaseAddr)));
            return SharedDefs::ParameterError;
        }
    }
    // With CP storage, opt_storage_list becomes the CP type name. Without it, the CP size is
    // zeroed but the CP base address is left as it was.
    if (const auto cp = prod.GetOptStor(std::string(SharedDefs::StorTpStrCp))) {
        sc.opt_storage_list = std::string(SharedDefs::StorTpStrCp);
        sc.cp_flash_size = cp->GetSize();
        sc.cp_flash_base_addr = cp->GetBaseLNA();
        ParaLog().logDebug(StrFormat("LoadStorFrPrCfg sel prod %s cp flash exist", prodName));
    } else {
        sc.opt_storage_list.clear();
        sc.cp_flash_size = 0;
        ParaLog().logDebug(StrFormat("LoadStorFrPrCfg sel prod %s cp flash not exist", prodName));
    }
    ParaLog().log("LoadStorFrPrCfg args storage_cfg.opt_storage_list " + sc.opt_storage_list);

    const std::string& apText = prod.GetApSpecImg();
    // The image names are split at blanks; empty text gives an empty list.
    sc.ap_flash_spec_images = apText.empty() ? std::vector<std::string>() : loaders::SplitAtBlank(apText);
    const std::string& cpText = prod.GetCpSpecImg();
    if (!cpText.empty()) {
        sc.cp_flash_spec_images = loaders::SplitAtBlank(cpText);
    } else {
        sc.cp_flash_spec_images.clear();
        // Without CP image text, the CP system image is added to the CP list only when CP storage
        // is present and the AP list does not already name it, so it never appears twice.
        if (loaders::CountOccurrences(sc.opt_storage_list, SharedDefs::StorTpStrCp) == 1 &&
            !HasName(sc.ap_flash_spec_images, SharedDefs::FlashSpecCpSystem))
            sc.cp_flash_spec_images.emplace_back(SharedDefs::FlashSpecCpSystem);
    }

    // The external storage list is rebuilt from the product's areas, and null areas are skipped.
    sc.ext_stor_dict = SharedDefs::ExtStorDict();
    for (const auto& [name, area] : prod.GetExtStorDict())
        if (area) SharedDefs::SetExtStor(sc.ext_stor_dict, name, *area);
    // Resolved against the top configuration file's folder; an empty format path stays empty.
    sc.format_path = GetImageAbsFile(prod.GetFmtPath());
    // The source and result 1 mark a layout taken from the product, unlike the value 0 set for the
    // defaults.
    sc.stor_cfg_src = SharedDefs::StorFrPrCfgSrc;
    sc.stor_cfg_result = 1;
    return 0;
}

} // namespace SetupArgs
