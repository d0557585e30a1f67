#pragma once
// The parameter dump written at the end of every successful load: one debug
// line per setting (many only when they differ from the usual value) and one
// line per element of the flash-specific image lists and the flex lists.
#include <string>
#include <vector>

#include "SetupArgs/ConfigRecords.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs {

// The dump's lines for args, in order; pkgflag is the package switch of the
// loaded [package_info]. Writes nothing.
std::vector<std::string> DumpArgsLines(const SharedDefs::ParaArgs& args, int64_t pkgflag);

// Writes the dump to the "Para" logger at debug level, deferring it in the
// prepare step of a package-to-image run to the product-selection step, and
// clears the load's second-bootloader record when no second bootloader is
// supported. rec holds the records of the load that filled args.
void DumpArgsPara(const SharedDefs::ParaArgs& args, CfgRecords& rec);

} // namespace SetupArgs
