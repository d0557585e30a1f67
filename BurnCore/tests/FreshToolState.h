#pragma once
// Tests through the host entries start from a tool state of their own: no
// loaded record, an empty image set, the registry as production line, and
// the product manager file that every load reads beside the program.
#include <filesystem>
#include <string>

#include "setup/ToolState.h"
#include "SetupArgs/PathRules.h"
#include "TestSupport/Files.h"

namespace BurnCore::Testing {

inline void FreshToolState() {
    ToolState::Instance().ResetForTests();
    const std::string pm = SetupArgs::GetPyExeScriptDir() + "/PRMgrCfg.json";
    if (!std::filesystem::exists(pm)) TestSupport::WriteFile(pm, "{\"product_sets\": []}");
}

} // namespace BurnCore::Testing
