#pragma once
// The single operations of a line: each connects with the line's connect
// procedure and hands the device job to one loader operation. The plain call
// returns the loader's code and leaves the port open; the guarded call turns
// an exception into LineExceptError and closes the port after the call in
// every case. A port left open is closed when the command's parameters are
// released.
#include <functional>

#include "FlowLine.h"

namespace BurnCore::Flows {

using LoaderCall = std::function<int()>;

struct GuardTexts {
    const char* exceptText; // logged when the call raises
    bool trace;             // print the failure before closing
};

// What an operation checks before the connect (InputPreCheck.h); a refusal
// ends it at the step "input check" with nothing sent.
using InputCheck = int (*)(FlowLine& line, const SharedDefs::ParaArgs& args);

// `op` names the operation in the closing error line of a failure.
int PlainLoaderCall(FlowLine& line, SharedDefs::ParaArgs& args, const char* op, const LoaderCall& call,
                    InputCheck check = nullptr);
int GuardedLoaderCall(FlowLine& line, SharedDefs::ParaArgs& args, const char* op, const LoaderCall& call,
                      const GuardTexts& texts, InputCheck check = nullptr);

int TurnSecDld(FlowLine& line, SharedDefs::ParaArgs& args, const LoaderCall& call);
int SysReset(FlowLine& line, SharedDefs::ParaArgs& args, const LoaderCall& call);
// `build` fills the run-time configuration record and answers its code;
// `enabled` then tells whether the configuration enables run-time control.
int ExecRunTmCfg(FlowLine& line, SharedDefs::ParaArgs& args, const std::function<int(bool& enabled)>& build,
                 const LoaderCall& call);
int FlashUUIDRd(FlowLine& line, SharedDefs::ParaArgs& args, const LoaderCall& call);
int FetchChipID(FlowLine& line, SharedDefs::ParaArgs& args);
int FetchFbDevVer(FlowLine& line, SharedDefs::ParaArgs& args);

} // namespace BurnCore::Flows
