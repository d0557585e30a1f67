#pragma once
// The component's logger, registered at the component's start-up.
#include "Journal/ComponentLog.h"
#include "Journal/LogNames.h"

namespace RebuildShared {

inline Journal::CModLog& ModLog() {
    static const Journal::ComponentLog log(Journal::LogNames::PkgRgCtl, Journal::Registration::OnFirstUse);
    return log();
}

} // namespace RebuildShared
