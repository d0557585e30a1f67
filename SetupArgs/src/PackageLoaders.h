#pragma once
// Loaders of [package_info]: the package switch, the regeneration state, the
// draw-mode switches, the package extractor with its argument list, and the
// product-selection keys with the record of the package product manager
// file. They fill CfgRecords::package_info and, through the product frame
// procedures, args.mvr_prmgrcfg_path and args.tMVRPRFrm.
#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

// Reads [package_info] (without it the record is reset) and builds the seven
// extractor arguments; ends with LoadPkgSubSel. 0, PkgIniCfgRegenStateErr,
// ChineseCharsErr or the code of LoadPkgSubSel. The extractor is not run.
int LoadPkgInfo(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec);
// Installs the empty package product frame on args when it carries none and
// product selection is off; ParameterError when it carries none although
// product selection is on.
int ChkAndLdDefaultMVR(SharedDefs::ParaArgs& args, const IniFile& conf, const CfgRecords& rec);

// The product-selection keys, checked by mode (select_product_support 0 or
// 1), then the selected product looked up in the package and local frames.
// 0, ParameterError, or the code of the package frame load.
int LoadPkgSubSel(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec);
// Checks selected_mvr_prmgrcfg_rec ("<path>@hash:<sha256 hex>@SelPrd:<product>")
// against the file and the selected product, and loads, empties or refuses
// the package frame by the load step.
int LdPkgSubSelMVRRec(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec);

} // namespace SetupArgs
