// One detection run in the mode the parameter record selects.
#include "ProbeLog.h"
#include "RomProbe/RomProbeCls.h"
#include "SharedDefs/ErrorCodes.h"

namespace RomProbe {

int RomProbeCls::RomProbeProc(const ParaArgs& args) {
    auto& log = LogFor(ModName);
    int result = SharedDefs::BootSyncDetFailErr;
    if (!args.ser) {
        log.logError("RomProbeProc except");
        return result;
    }
    SerialPort& ser = *args.ser;
    const SharedDefs::Seconds saved = ser.GetTimeout();
    log.log("RomProbeProc start ");
    Reset();
    try {
        if (args.detect == 1)
            result = BootPassiveDet(args);
        else if (args.detect == 2)
            result = BootPreemptDet(args);
        ser.SetTimeout(saved);
    } catch (...) {
        log.logError("RomProbeProc except");
        ser.SetTimeout(saved); // a failure here leaves to the caller
    }
    return result;
}

} // namespace RomProbe
