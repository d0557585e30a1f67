#pragma once
// The product manager file every configuration load starts from. Tests that
// load a configuration give the tool folder one (an empty product list)
// unless it has one already. It is created whole under another name and
// linked in only where none exists, so test programs that share a tool folder
// never see it half written nor overwrite each other's.
#include <filesystem>
#include <string>

#include "Journal/Paths.h"
#include "SharedDefs/AtomicFile.h"

namespace TestSupport {

inline void EnsureProductManagerFile() {
    const std::string pm = Journal::GetPyExeScriptDir() + "/PRMgrCfg.json";
    if (std::filesystem::exists(pm)) return;
    try {
        SharedDefs::WriteFileAtomic(pm, "{\"product_sets\": []}", std::nullopt, SharedDefs::Existing::Refuse);
    } catch (const SharedDefs::FileWriteError&) {
        if (!std::filesystem::exists(pm)) throw; // not another program's file: a real failure
    }
}

} // namespace TestSupport
