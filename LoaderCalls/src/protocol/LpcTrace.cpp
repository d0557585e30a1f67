/*
 * Keeps one process-wide set of trace switches, applies the loader parameters to it, and writes
 * trace lines to named module logs. SetTraceInfo parses the trace mask text and the test-protocol
 * setting, then warns on the Board0 log when test mode is on. TraceTime and trace read the same
 * switches and log only when those switches allow.
 */
#include "LoaderCalls/LpcTrace.h"

#include "Journal/ComponentLog.h"
#include "Journal/LogNames.h"

namespace LoaderCalls {

namespace {

Journal::CModLog& Board0Log() {
    static const Journal::ComponentLog log(Journal::LogNames::Board0, Journal::Registration::ByMainStartup);
    return log();
}

} // namespace

// A function-local static: it is built on first call, and every caller after that shares the same
// switches.
SharedDefs::TraceSwitches& Trace() {
    static SharedDefs::TraceSwitches switches;
    return switches;
}

void SetTraceInfo(const SharedDefs::ParaArgs& args) {
    // A mask text that will not parse is logged as an error, but the test-protocol setting is
    // still applied after it.
    if (!Trace().SetMaskText(args.trace)) Board0Log().logError(SharedDefs::TraceSwitches::InvalidMaskLine(args.trace));
    Trace().SetTestProtocol(args.test_protocol);
    // Damaged frames on a production line must never go unnoticed.
    if (Trace().TestModeOn())
        Board0Log().logWarn("Loader protocol test mode is on: the first three sends of every exchange are damaged on purpose");
}

void TraceTime(const std::string& ModName) {
    if (auto line = Trace().TimeStamp(SharedDefs::SystemClock()))
        Journal::LogMgr::Instance().ModLog(ModName).log(*line);
}

void trace(const std::string& ModName, const std::string& msg) {
    // Only a TraceFlag of exactly 1 logs; any other value is silent.
    if (Trace().TraceFlag == 1) Journal::LogMgr::Instance().ModLog(ModName).log(msg);
}

} // namespace LoaderCalls
