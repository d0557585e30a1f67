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
// line names none); nothing is opened then.
int MakeLinePort(FlowLine& line, SharedDefs::ParaArgs& args);

// The last system error of a failed exchange: the errno a port failure
// carried (EIO for a hang-up), else 0.
int FailureErrno(std::exception_ptr failure);
// ENODEV, ENXIO and EIO: the device is gone.
bool DeviceLostErrno(int err);

// Closes the port early when the device is still present, the failure's
// errno does not say it is gone and `extraOk` holds; true when it closed.
// A port left open is closed when the command's parameters are released.
bool DeviceLossClose(FlowLine& line, SharedDefs::ParaArgs& args, int sysErr, bool extraOk);

// Logs "<cmd> failed: line <id>, port <port>, step <step>, ret=0x<code>
// (<text>)" when code is not 0 and leaves it as the failure note that the
// command frame ends with; answers code.
int EndLine(FlowLine& line, const SharedDefs::ParaArgs& args, const char* cmd, const char* step, int code);

} // namespace BurnCore::Flows
