#pragma once
// The storage layout (CfgRecords::storage_cfg): from [storage_cfg] of the top
// configuration file, or, with product selection and its storage overwrite
// switch on, from the selected product of the product frames on args.
#include <string>

#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/IniFile.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/StorResClass.h"

namespace SetupArgs {

// Resets the layout and loads it from its source; without a [storage_cfg]
// section the defaults stay. 0 or the code of the source's loader.
int LoadStorCfg(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec);
// [storage_cfg] onto a freshly reset layout: 0, or UnknownExtStorError when
// an ext_stor_info item is refused.
int LoadStorFrIniCfg(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec);
// The selected product's storages, image lists and format path: 0,
// ParameterError or PkgProdSelectNotFindError.
int LoadStorFrPrCfg(SharedDefs::ParaArgs& args, const IniFile& conf, CfgRecords& rec);
// One ext_stor_info item "NAME:EF,BASE_LNA:<hex>,BASE_SIZE:<hex>" into
// tStorage: 0 or ParameterError.
int ParseIniExtStorItem(const std::string& ext_stor_item_str, SharedDefs::StorResClass& tStorage);

} // namespace SetupArgs
