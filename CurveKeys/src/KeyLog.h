#pragma once
// The key component's logger: the empty name, so its lines carry no name.
// The component does not register it; the main component's start-up does.
#include <string>

#include "Journal/ComponentLog.h"
#include "Journal/LogNames.h"

namespace CurveKeys::detail {

inline Journal::CModLog& KeyLog() {
    static const Journal::ComponentLog log(Journal::LogNames::Unnamed, Journal::Registration::ByMainStartup);
    return log();
}

inline void LogInfo(const std::string& message) { KeyLog().log(message); }
inline void LogWarn(const std::string& message) { KeyLog().logWarn(message); }
inline void LogError(const std::string& message) { KeyLog().logError(message); }

} // namespace CurveKeys::detail
