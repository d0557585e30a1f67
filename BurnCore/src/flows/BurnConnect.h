#pragma once
// The parts the whole-set burn and the single image-type burn share: the
// port object and port name (the connect itself is ConnectSequence.h), the
// device-loss decision after a failed image phase, and the one closing error
// line every failed device command ends with.
#include <cstdint>
#include <exception>
#include <string>

#include "FlowLine.h"

namespace BurnCore::Flows {

// The configured forbid_burn_imgbl1 (the run-parameter tree's when loaded).
std::int64_t ForbidBurnImgBl1(const SharedDefs::ParaArgs& args);
// The port object's name, "" before there is one.
std::string PortName(const SharedDefs::ParaArgs& args);

// Makes args.ser, named after the line's port: 0, or LineNoNumError after
// "Burn Failed(0x%x)" when line args.LineId has no port (and the command
// line names none); nothing is opened then and args.port is cleared.
int MakeLinePort(FlowLine& line, SharedDefs::ParaArgs& args);

// The texts that set the device-loss handling of the two burns apart.
struct DeviceLossTexts {
    const char* exceptLastErr; // "... %d": the thrown failure's system error
    const char* exceptClosed;  // "... %s": the port
    const char* exceptNotClosed;
    const char* failLastErr; // "... %d" before the decision; nullptr: none
    const char* failClosed;
    const char* failNotClosed;
};

// After a failed image phase, a result not 0 or a thrown failure: decides
// whether the port may be closed early and logs it. The port is closed when
// the device is still present, the system error does not say it is gone
// (ENODEV, ENXIO, EIO) and, for a LineExceptError result, the download
// manager recorded none. A thrown failure logs its trace, its system error
// and the close line; a result logs "Burn Failed(0x%x)", the last-error line
// where the texts have one, and the close line. Answers the phase's code:
// the result, or LineExceptError for a throw. A port left open is closed
// when the command's parameters are released.
int DeviceLoss(FlowLine& line, SharedDefs::ParaArgs& args, int ret, std::exception_ptr failure,
               const DeviceLossTexts& texts);

// When code is not 0, leaves the closing line of a failed command
// (ClosingLine: command, line, port, step, code, text and hint) as the
// failure note that the command frame logs once when the command ends;
// answers code.
int EndLine(FlowLine& line, const SharedDefs::ParaArgs& args, const char* cmd, const char* step, int code);

} // namespace BurnCore::Flows
