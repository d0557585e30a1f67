#pragma once
// The production line that serves until the device layer installs the real
// one: it makes no lines, so every device command is refused with
// LineNotExistError and a line that says why.
#include <memory>

#include "LineApi.h"

namespace BurnCore {

// One object for the process.
std::shared_ptr<ProductLineApi> StandInProductLine();

} // namespace BurnCore
