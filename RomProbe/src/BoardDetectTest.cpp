// The standalone test's run: one reset, then one detection on the port the
// record names.
#include "ProbeLog.h"
#include "RomProbe/BoardPins.h"
#include "RomProbe/RomProbeCls.h"
#include "SharedDefs/ErrorCodes.h"

namespace RomProbe {

// Returns the reset's code when the reset fails, setting *resetFailed only then and only when the
// pointer is given; ComOpenFailErr when the detection port cannot be created or opened; otherwise
// RomProbeProc's result.
int RomProbeCls::BoardDetectTest(ParaArgs& args, const std::string& resetPort, const SharedDefs::PortFactory& factory,
                                 bool* resetFailed) {
    auto& log = LogFor(ModName);
    if (resetFailed) *resetFailed = false;
    log.log("BoardDetectTest test start");
    if (resetPort.empty()) {
        log.log("BoardDetectTest no reset port, board not reset");
    } else if (const int r = ResetBoardForceFast(args, resetPort, factory, clock); r != 0) {
        log.logError("BoardDetectTest serial reset board failed");
        if (resetFailed) *resetFailed = true;
        return r;
    }
    // The new port object is stored in args.ser before Open, so the catch can close it when Open
    // or a later step throws.
    try {
        args.ser = factory(args.port, static_cast<int>(args.baud),
                           SharedDefs::Seconds(static_cast<double>(args.msg_waittime)), clock);
        // Reset and boot pins high when the port opens.
        args.ser->SetDTR(false);
        args.ser->SetRTS(false);
        args.ser->Open();
        args.ser->FlushInput();
        args.ser->Drain();
    } catch (...) {
        log.logError("BoardDetectTest serial init  fail");
        if (args.ser) args.ser->Close();
        return SharedDefs::ComOpenFailErr;
    }
    const int result = RomProbeProc(args);
    // Closed after the run whatever its result; args.ser keeps the closed object.
    args.ser->Close();
    return result;
}

} // namespace RomProbe
