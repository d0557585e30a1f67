#pragma once
// The component's own logger "RomProbe", registered at the component's
// start-up (Startup.cpp); the engine logs under the name it was given.
#include <string>

#include "Journal/ComponentLog.h"
#include "Journal/LogMgr.h"
#include "RomProbe/ProbeConsts.h"

namespace RomProbe {

inline Journal::CModLog& ModLog() {
    static const Journal::ComponentLog log(ModName, Journal::Registration::OnFirstUse);
    return log();
}

// The logger registered under name, or the fallback logger.
inline Journal::CModLog& LogFor(const std::string& name) { return Journal::LogMgr::Instance().ModLog(name); }

} // namespace RomProbe
