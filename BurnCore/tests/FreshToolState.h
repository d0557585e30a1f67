#pragma once
// Tests through the host entries start from a tool state of their own: no
// loaded record, an empty image set, the registry as production line, and
// the product manager file that every load reads beside the program.
#include "setup/ToolState.h"
#include "TestSupport/ProductFile.h"

namespace BurnCore::Testing {

inline void FreshToolState() {
    ToolState::Instance().ResetForTests();
    TestSupport::EnsureProductManagerFile();
}

} // namespace BurnCore::Testing
