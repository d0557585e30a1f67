#pragma once
// The component's logger, "Para". The component does not register the name:
// the main component's start-up does, and the component's lines carry the
// name from then on.
#include <string>

#include "Journal/ComponentLog.h"
#include "Journal/LogNames.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace SetupArgs {

inline Journal::CModLog& ParaLog() {
    static const Journal::ComponentLog log(Journal::LogNames::Para, Journal::Registration::ByMainStartup);
    return log();
}

// A value the load refuses: its error line (section, key and value), kept
// with what to do about it for the command's closing line. Returns code.
inline int RefuseConfig(const std::string& line, const std::string& hint, int code = SharedDefs::ParameterError) {
    ParaLog().logError(line);
    SharedDefs::NoteConfigRefusal(line, hint, code);
    return code;
}

} // namespace SetupArgs
