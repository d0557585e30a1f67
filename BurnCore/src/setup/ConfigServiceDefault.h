#pragma once
// The configuration service installed at start-up: it forwards to SetupArgs.
#include <memory>

#include "setup/ConfigService.h"

namespace BurnCore {

std::shared_ptr<ConfigService> MakeDefaultConfigService();

} // namespace BurnCore
