#pragma once
// The host's package step controller as configuration generation sees it.
#include <memory>

#include "SetupArgs/RegenCtl.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// Forwards to args.tRgMdSynCtl, the host's own object; null when the record
// carries none.
std::unique_ptr<SetupArgs::RegenCtl> RegenCtlOf(const SharedDefs::ParaArgs& args);

} // namespace BurnCore
