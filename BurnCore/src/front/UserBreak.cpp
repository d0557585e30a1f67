/*
 * Passes BurnCore's user-break request on to SharedDefs::RequestUserBreak unchanged.
 */
#include "BurnCore/UserBreak.h"

#include "SharedDefs/UserBreak.h"

namespace BurnCore {

void RequestUserBreak() noexcept { SharedDefs::RequestUserBreak(); }

} // namespace BurnCore
