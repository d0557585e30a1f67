// The agent baud switch and the command-line overrides of the line's main
// and assist ports.
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "line/LineControl.h"

namespace BurnCore {

using SharedDefs::StrFormat;

int LineControl::ConfigAgentBaud(SharedDefs::ParaArgs& args) {
    if (args.agbaud == 0) return 0;
    args.ser->Close();
    LogSerClose(args, StrFormat("ConfigAgentBaud:%s", args.ser->GetPortName().c_str()));
    args.ser = NewSer(args, args.agbaud);
    args.ser->SetPortName(args.port);
    DtrConditionAssign(args, *args.ser, 0);
    RtsConditionAssign(args, *args.ser, 0);
    Log().log(StrFormat("agbaud: %d", static_cast<int>(args.agbaud)));
    try {
        LogSerOpen(args, StrFormat("ConfigAgentBaud:%s", args.port.c_str()));
        args.ser->Open();
        return UpdateRomVComFlag(args, *args.ser);
    } catch (...) {
        return OpenFailed(args.port, std::current_exception());
    }
}

// A run without --port carries no command-line port: nothing to do, and
// nothing to say on the console of a good run.
void LineControl::ReCfgPortByCli(SharedDefs::ParaArgs& args) {
    if (args.cli_flag != 1 || !args.cli_port) return;
    if (!args.ser) {
        Log().logError("ReCfgPortByCli error, ser not valid ");
        return;
    }
    const std::string& cli = *args.cli_port;
    if (cli.empty() || cli == args.port) return;
    args.ser->SetPortName(cli);
    args.port = cli;
    Log().logDebug(StrFormat("ReCfgPortByCli args.ser.port :%s", cli.c_str()));
}

void LineControl::ReCfgSndAssPortByCli(SharedDefs::ParaArgs& args) {
    if (args.cli_flag != 1 || !args.snd_ass_cli_port) return;
    if (!args.snd_ass_ser) {
        Log().logError("ReCfgSndAssPortByCli error, ser not valid ");
        return;
    }
    const std::string& cli = *args.snd_ass_cli_port;
    if (cli.empty() || cli == args.snd_ass_ser->GetPortName()) return;
    args.snd_ass_ser->SetPortName(cli);
    Log().logDebug(StrFormat("ReCfgSndAssPortByCli args.snd_ass_ser.port :%s", cli.c_str()));
}

} // namespace BurnCore
