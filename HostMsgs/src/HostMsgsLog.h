#pragma once
// The component's logger, "HostMsgs"; the component registers it itself.
#include "Journal/ComponentLog.h"
#include "Journal/LogNames.h"

namespace HostMsgs {

inline Journal::CModLog& Log() {
    static const Journal::ComponentLog log(Journal::LogNames::HostMsgs, Journal::Registration::OnFirstUse);
    return log();
}

} // namespace HostMsgs
