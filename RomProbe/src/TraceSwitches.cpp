#include "RomProbe/TraceSwitches.h"

#include "ProbeLog.h"

namespace RomProbe {

SharedDefs::TraceSwitches& Trace() {
    // Time stamps, raw data and relative stamps on; any first stamp starts
    // the count.
    static SharedDefs::TraceSwitches switches(0x38, SharedDefs::TraceSwitches::StampStart::FirstStamp);
    return switches;
}

void SetTraceInfo(const SharedDefs::ParaArgs& args) {
    if (!Trace().SetMaskText(args.trace)) ModLog().logError(SharedDefs::TraceSwitches::InvalidMaskLine(args.trace));
}

void trace(const std::string& msg) {
    if (Trace().TraceFlag == 1) ModLog().log(msg);
}

void TraceTime(const std::string& name) {
    if (auto line = Trace().TimeStamp(SharedDefs::SystemClock())) LogFor(name).log(*line);
}

} // namespace RomProbe
