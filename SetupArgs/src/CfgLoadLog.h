#pragma once
// The "Para" logger, looked up at every line as the component does, so that a
// registration made later by the main component takes effect at once.
#include "Journal/LogMgr.h"
#include "SharedDefs/StrFormat.h"

namespace SetupArgs {

inline Journal::CModLog& ParaLog() { return Journal::LogMgr::Instance().ModLog("Para"); }

} // namespace SetupArgs
