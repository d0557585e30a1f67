#pragma once
// Tests through the host entries start from a tool state of their own: no
// loaded record, an empty image set, the registry as production line, and
// the product manager file that every load reads beside the program.
#include <memory>
#include <string>

#include "SharedDefs/LdCallPara.h"
#include "setup/ParaLoadFront.h"
#include "setup/ToolState.h"
#include "TestSupport/ProductFile.h"

namespace BurnCore::Testing {

inline void FreshToolState() {
    ToolState::Instance().ResetForTests();
    TestSupport::EnsureProductManagerFile();
}

// Makes path the top configuration and loads it, as a host does before its
// first device command: 0 or the failing step's code.
inline int LoadTopConfig(const std::string& path) {
    if (const int ret = SetTopCfgFile(path)) return ret;
    auto a = std::make_shared<SharedDefs::ParaArgs>();
    a->tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    a->tLdCallPara->SetInterEmptyAssPara();
    return LoadParaToArgs(a);
}

} // namespace BurnCore::Testing
