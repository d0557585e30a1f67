// Product selection in [package_info]: the keys of the two selection modes,
// the record of the package product manager file that product selection
// generation wrote, and the lookup of the selected product.
#include <optional>

#include "CfgLoadLog.h"
#include "LoaderUtil.h"
#include "ProductDeck/FrameStore.h"
#include "ProductDeck/ProductLookup.h"
#include "CfgGetOpt.h"
#include "PackageLoaders.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ErrorCodes.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

const char* const kSect = "package_info";
const std::string kHashMark = "@hash:";
const std::string kSelPrdMark = "@SelPrd:";
// The record whose path, hash and product are all empty. It is compared only after both marks have
// been found.
const std::string kDummyRec = "@hash:@SelPrd:";

// Only whether the key is present, whatever its value.
bool Has(const IniFile& conf, const char* key) { return conf.HasOption(kSect, key); }
std::string Str(const IniFile& conf, const char* key) { return CfgGetStr(conf, kSect, key, ""); }
// A configured folder or file: an unreadable one is refused.
std::string Path(const IniFile& conf, const char* key) { return CfgGetStr(conf, kSect, key, "", CfgOnBad::Refuse); }

// A signed number in hexadecimal as "-1" or "1f".
std::string SignedHex(long long v) {
    // The value is negated as a long long before the cast, so -1 prints "-1" and 31 prints "1f".
    return v < 0 ? StrFormat("-%llx", static_cast<unsigned long long>(-v))
                 : StrFormat("%llx", static_cast<unsigned long long>(v));
}

// Loads the package frame from args.mvr_prmgrcfg_path; on failure logs
// "<what> <path> failed 0x<code>" and returns the code.
int LoadMvrFrame(SharedDefs::ParaArgs& args, const char* what) {
    // The frame is built from whatever args.mvr_prmgrcfg_path holds; an empty path yields an empty
    // frame.
    const int r = ProductDeck::LdMVRPrMgrProc(args);
    if (r != 0)
        ParaLog().logError(
            StrFormat("%s %s failed 0x%x", what, args.mvr_prmgrcfg_path.c_str(), static_cast<unsigned>(r)));
    return r;
}

// The package frame becomes an empty one.
int EmptyMvrFrame(SharedDefs::ParaArgs& args, const char* what) {
    args.mvr_prmgrcfg_path.clear();
    return LoadMvrFrame(args, what);
}

// Mode 0: none of the mode-1 keys may be there.
int CheckModeZeroKeys(const IniFile& conf) {
    static const char* const keys[] = {"old_package_defined_product", "selected_product", "select_ovwr_storcfg",
                                       "selected_base_inicfg_type", "selected_base_inicfg_rec"};
    for (const char* key : keys) {
        if (Has(conf, key)) {
            ParaLog().logError(StrFormat("invalid config, select_product_support 0, %s corrupt", key));
            return SharedDefs::ParameterError;
        }
    }
    return 0;
}

} // namespace

// The selection record is reset first. A configuration without select_product_support therefore
// returns 0 with default selection values and leaves args' frames untouched.
int LoadPkgSubSel(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    SubSelInfo& sel = rec.package_info.selinfo;
    sel.reset();
    if (!Has(conf, "select_product_support")) return 0;
    // Read as a boolean with default 0. Any result other than 1 takes the mode-0 path, which only
    // refuses mode-1 keys.
    sel.select_product_support = CfgGetBool(conf, kSect, "select_product_support", 0);
    if (sel.select_product_support != 1) return CheckModeZeroKeys(conf);

    // The three mode-1 keys are checked in this order, and the first missing one is the one
    // reported.
    if (!Has(conf, "pkg_bins_regen_targetdir")) {
        ParaLog().logError("invalid config, select_product_support 1,  pkg_bins_regen_targetdir not configured");
        return SharedDefs::ParameterError;
    }
    if (!Has(conf, "old_package_defined_product")) {
        ParaLog().logError("invalid config, select_product_support 1, old_package_defined_product not configured");
        return SharedDefs::ParameterError;
    }
    if (!Has(conf, "selected_product")) {
        ParaLog().logError("invalid config, select_product_support 1, selected_product not configured");
        return SharedDefs::ParameterError;
    }
    // Resolved against the top configuration file's folder, so a top file must already be set;
    // GetPkgCfgFileAbsDir throws otherwise.
    rec.package_info.pkg_bins_regen_targetdir = GetImageAbsFile(Path(conf, "pkg_bins_regen_targetdir"));
    sel.old_package_defined_product = Str(conf, "old_package_defined_product");
    sel.selected_product = Str(conf, "selected_product");
    if (sel.selected_product.empty()) {
        ParaLog().logError("invalid config, selected_product empty string");
        return SharedDefs::ParameterError;
    }

    // The record is handled before the optional keys are read, so the package frame is loaded for
    // the lookup below. On failure, those keys stay at their reset values.
    if (int r = LdPkgSubSelMVRRec(args, conf, rec)) return r;

    if (Has(conf, "select_ovwr_storcfg")) sel.select_ovwr_storcfg = CfgGetInt(conf, kSect, "select_ovwr_storcfg", 1);
    // When the key is absent, the value is 1.
    sel.selected_regen_sub_targedir =
        Has(conf, "selected_regen_sub_targedir") ? CfgGetInt(conf, kSect, "selected_regen_sub_targedir", 1) : 1;
    if (Has(conf, "selected_regen_subdir_postfix"))
        sel.selected_regen_subdir_postfix = Path(conf, "selected_regen_subdir_postfix");
    if (Has(conf, "selected_base_inicfg_rec")) sel.selected_base_inicfg_rec = Str(conf, "selected_base_inicfg_rec");
    if (Has(conf, "selected_base_inicfg_type")) sel.selected_base_inicfg_type = Str(conf, "selected_base_inicfg_type");
    // The check runs even when the key is absent, so the value left by reset() must itself be
    // "uart" or "usb".
    if (sel.selected_base_inicfg_type != "uart" && sel.selected_base_inicfg_type != "usb") {
        ParaLog().logError(StrFormat("invalid config, selected_base_inicfg_type %s illegal, support uart or usb only",
                                     sel.selected_base_inicfg_type.c_str()));
        return SharedDefs::ParameterError;
    }
    if (Has(conf, "selected_mvr_prmgrcfg_rec")) sel.selected_mvr_prmgrcfg_rec = Str(conf, "selected_mvr_prmgrcfg_rec");
    sel.select_mvr_ovwrcfg_explicit =
        Has(conf, "select_mvr_ovwrcfg_explicit") ? CfgGetInt(conf, kSect, "select_mvr_ovwrcfg_explicit", 1) : 0;
    sel.select_mvr_ovwrcfg_path =
        Has(conf, "select_mvr_ovwrcfg_path") ? GetImageAbsFile(Path(conf, "select_mvr_ovwrcfg_path")) : std::string();

    ProductDeck::SelPrFrMSFCallPara lookup;
    lookup.selected_product = sel.selected_product;
    const ProductDeck::ProductDeckClass empty;
    // A missing frame is replaced by an empty local one, so the lookup always gets two frames.
    const ProductDeck::ProductDeckClass& mvr = args.tMVRPRFrm ? *args.tMVRPRFrm : empty;
    const ProductDeck::ProductDeckClass& local = args.tProductDeck ? *args.tProductDeck : empty;
    // A product that is not found is only a warning. select_product_finded 0 lets LoadStorFrPrCfg
    // decide between refusing and using defaults.
    if (ProductDeck::GetSelProdFrLX(lookup, mvr, local) == 1) {
        sel.select_product_finded = 1;
        ParaLog().log(StrFormat("LoadPkgSubSel , tProductSel %s  exist, local or mvr %d",
                                lookup.selected_product.c_str(), lookup.select_product_loc_or_mvr));
    } else {
        sel.select_product_finded = 0;
        ParaLog().logWarn(StrFormat("LoadPkgSubSel , tProductSel %s not  exist, ", sel.selected_product.c_str()));
    }
    return 0;
}

int LdPkgSubSelMVRRec(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec) {
    static const char* const notExistLine = "LdPkgSubSelMVRRec selected_mvr_prmgrcfg_rec not exist, LdMVRPrMgrProc";
    ParaLog().log("LdPkgSubSelMVRRec entry");
    // Without a record, an empty frame is loaded and its result code is returned.
    if (!Has(conf, "selected_mvr_prmgrcfg_rec")) return EmptyMvrFrame(args, notExistLine);

    const std::string record = Str(conf, "selected_mvr_prmgrcfg_rec");
    const std::size_t hashPos = record.find(kHashMark);
    const std::size_t selPos = record.find(kSelPrdMark);
    // Both marks are required. The log shows a missing mark as -1, the hash position in decimal
    // and the product position through SignedHex.
    if (hashPos == std::string::npos || selPos == std::string::npos) {
        const long long h = hashPos == std::string::npos ? -1 : static_cast<long long>(hashPos);
        const long long s = selPos == std::string::npos ? -1 : static_cast<long long>(selPos);
        ParaLog().logError(StrFormat("LdPkgSubSelMVRRec selected_mvr_prmgrcfg_rec invalid, hash pos %lld, selprd pos 0x%s",
                                     h, SignedHex(s).c_str()));
        return SharedDefs::ParameterError;
    }
    // A dummy record is logged as an error but handled like a missing one: the frame is emptied
    // and the load is not refused.
    if (record == kDummyRec) {
        ParaLog().logError("LdPkgSubSelMVRRec  selected_mvr_prmgrcfg_rec dummy");
        return EmptyMvrFrame(args, notExistLine);
    }

    const std::size_t hashEnd = hashPos + kHashMark.size();
    const std::string pathPart = record.substr(0, hashPos);
    // The hash is the text between the marks and is empty when "@SelPrd:" does not come after it.
    // For "a.cfg@hash:ab@SelPrd:P", hashPos is 5, hashEnd 11 and selPos 13, which gives path
    // "a.cfg", hash "ab" and product "P".
    const std::string hashPart = selPos > hashEnd ? record.substr(hashEnd, selPos - hashEnd) : std::string();
    const std::string productPart = record.substr(selPos + kSelPrdMark.size());
    // The digest is taken of the file named in the record, before the product is compared.
    const std::string hashCalc = loaders::FileDigestHex(pathPart);
    const std::string& selected = rec.package_info.selinfo.selected_product;

    // The product is compared before the hash. In the product-selection-generation and
    // package-regeneration steps a mismatch is refused; otherwise the frame is emptied and the
    // recorded file is not loaded.
    if (productPart != selected) {
        if (loaders::InPrSelGenStep(args)) {
            ParaLog().logError("LdPkgSubSelMVRRec PrSelGenLdStep, product not match");
            ParaLog().logError(StrFormat("LdPkgSubSelMVRRec %s %s ", productPart.c_str(), selected.c_str()));
            return SharedDefs::ParameterError;
        }
        if (loaders::InPkgRgStep(args)) {
            ParaLog().logError("LdPkgSubSelMVRRec PkgRgLdStep, product not match");
            return SharedDefs::ParameterError;
        }
        // An ordinary load: the recorded package frame belongs to another product.
        return EmptyMvrFrame(args, "LdPkgSubSelMVRRec product not match ,LdMVRPrMgrProc");
    }
    // In those two steps a changed file is refused as well.
    if (hashPart != hashCalc) {
        if (loaders::InPrSelGenStep(args)) {
            ParaLog().logError("LdPkgSubSelMVRRec PrSelGenLdStep,  mvc_prmgr hash not match");
            return SharedDefs::ParameterError;
        }
        if (loaders::InPkgRgStep(args)) {
            ParaLog().logError("LdPkgSubSelMVRRec PkgRgLdStep, mvc_prmgr hash not match");
            return SharedDefs::ParameterError;
        }
        // An ordinary load: drop the frame, then load the file as it is now.
        if (int r = EmptyMvrFrame(args, "LdPkgSubSelMVRRec mvc_prmgr hash not match ,LdMVRPrMgrProc"))
            return r;
    }
    // The product matches, and the hash either matches or was tolerated, so the frame is loaded
    // from the recorded path.
    args.mvr_prmgrcfg_path = pathPart;
    return LoadMvrFrame(args, "LdPkgSubSelMVRRec LdMVRPrMgrProc");
}

} // namespace SetupArgs
