#pragma once
// The component's logger, "Para". The component does not register the name:
// the main component's start-up does, and the component's lines carry the
// name from then on.
#include "Journal/ComponentLog.h"
#include "Journal/LogNames.h"
#include "SharedDefs/StrFormat.h"

namespace SetupArgs {

inline Journal::CModLog& ParaLog() {
    static const Journal::ComponentLog log(Journal::LogNames::Para, Journal::Registration::ByMainStartup);
    return log();
}

} // namespace SetupArgs
