/*
 * Keeps one process-wide set of trace switches, fills it from the run arguments, and writes
 * timestamp and trace lines to a module's log.
 */
#include "Download/TraceSwitches.h"

#include "DldLog.h"
#include "Journal/LogNames.h"

namespace Download {

SharedDefs::TraceSwitches& Trace() {
    static SharedDefs::TraceSwitches switches;
    return switches;
}

void SetTraceInfo(const SharedDefs::ParaArgs& args) {
    // A rejected mask text only logs an error, and the test-protocol setting is applied either
    // way.
    if (!Trace().SetMaskText(args.trace))
        ModLogOf(Journal::LogNames::Unnamed).logError(SharedDefs::TraceSwitches::InvalidMaskLine(args.trace));
    Trace().SetTestProtocol(args.test_protocol);
}

void TraceTime(const std::string& modName) {
    if (auto line = Trace().TimeStamp(SharedDefs::SystemClock())) ModLogOf(modName).log(*line);
}

void trace(const std::string& modName, const std::string& msg) {
    // Only a flag of exactly 1 lets trace lines through.
    if (Trace().TraceFlag == 1) ModLogOf(modName).log(msg);
}

} // namespace Download
