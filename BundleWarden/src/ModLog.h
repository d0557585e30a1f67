#pragma once
// The component's logger, registered at the component's start-up.
#include "Journal/ComponentLog.h"
#include "Journal/LogNames.h"

namespace BundleWarden {

inline Journal::CModLog& ModLog() {
    static const Journal::ComponentLog log(Journal::LogNames::BundleWarden, Journal::Registration::OnFirstUse);
    return log();
}

} // namespace BundleWarden
