#pragma once
// An external storage area on a parameter record, as a loaded configuration
// would register it.
#include <cstdint>
#include <memory>
#include <string>

#include "SharedDefs/ExtStorDict.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/TransPara.h"

namespace TestSupport {

// Registers the area `name` at [base, base + size) in args' run-parameter
// tree (made when there is none).
inline void AddExtStor(SharedDefs::ParaArgs& args, const std::string& name, std::int64_t base, std::int64_t size) {
    if (!args.tTransPara) args.tTransPara = std::make_shared<SharedDefs::TransParaClass>();
    SharedDefs::StorResClass area;
    area.name = name;
    area.base_lna = base;
    area.base_size = size;
    SharedDefs::SetExtStor(args.tTransPara->GetAssoPara().ext_stor_dict, name, area);
}

} // namespace TestSupport
