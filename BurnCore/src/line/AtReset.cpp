// The AT-command reset before a boot detection attempt: the configured text
// goes out on the line's own port at its own rate, whatever the board answers
// within half a second is kept for the host (not judged), and the port comes
// back open at the boot ROM rate for the detection that follows. A command
// that could not be written, or an answer that could not be read, fails the
// reset even when the port reopens.
#include <exception>
#include <string>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "line/FlashOperation.h"

namespace BurnCore {

using SharedDefs::StrFormat;

namespace {
constexpr SharedDefs::Seconds kAnswerWait{0.5};
constexpr SharedDefs::Seconds kReopenPause{0.001};

// The failure lines of opening or closing the port at the AT rate; `step` is
// "ATResetOpen" or "ATResetClose". The port-name line comes for port errors,
// and for other failures too when `nameAlways`.
int AtPortFailed(const Journal::CModLog& log, const char* step, const std::string& port, bool nameAlways) {
    const std::string nameLine = StrFormat("args.ser.port :%s", port.c_str());
    try {
        throw;
    } catch (const SharedDefs::SerialPortError& e) {
        log.logDebug(nameLine);
        log.logCritical(StrFormat("\n %s:A fatal error occurred: %s", step, e.what()));
    } catch (...) {
        if (nameAlways) log.logDebug(nameLine);
        log.logCritical(StrFormat("\n %s:A fatal error occurred", step));
    }
    return SharedDefs::ComOpenFailErr;
}
} // namespace

int FlashOperation::BootDetATResetSel(SharedDefs::ParaArgs& args) {
    SetATResetRspStr(std::nullopt);
    if (args.detect != 1 && args.detect != 2) return 0;
    if (args.atreset.empty()) {
        Log().log("BootSyncDetATReset args.atreset empty, cancel atreset");
        return 0;
    }
    tLineControl.CloseSer(args);
    if (const int ret = BootATResetCfgBaudOpen(args)) {
        args.ser = tLineControl.NewSer(args, args.baud);
        return ret;
    }
    bool exchanged = false;
    try {
        args.ser->Drain();
        args.ser->FlushInput();
        const SharedDefs::Bytes text(args.atreset.begin(), args.atreset.end());
        Log().log(SharedDefs::trans(text));
        args.ser->Write(text);
        GetClock().SleepFor(kAnswerWait);
        BootATResetResponseCheck(args);
        args.ser->Drain();
        exchanged = true;
    } catch (...) {
        // The port is still closed and reopened, ready for what follows; the
        // reset itself has failed all the same.
        Log().logCritical("\n ATReset except");
    }
    if (const int ret = BootATResetCfgBaudClose(args)) return ret;
    GetClock().SleepFor(kReopenPause);
    args.ser = tLineControl.NewSer(args, args.baud);
    args.ser->SetDTR(false);
    args.ser->SetRTS(false);
    args.ser->SetPortName(args.port);
    const int ret = tLineControl.OpenSer(args);
    Log().log("ATReset finish");
    if (ret != 0 || exchanged) return ret;
    Log().logError(StrFormat("ATReset failed(0x%x)", SharedDefs::ATResetCmdFailErr));
    return SharedDefs::ATResetCmdFailErr;
}

int FlashOperation::BootATResetCfgBaudOpen(SharedDefs::ParaArgs& args) {
    args.ser = tLineControl.NewSer(args, args.atbaud);
    args.ser->SetPortName(args.port);
    tLineControl.DtrConditionAssign(args, *args.ser, 0);
    tLineControl.RtsConditionAssign(args, *args.ser, 0);
    Log().log(StrFormat("ATResetOpen:baud  %lld", static_cast<long long>(args.atbaud)));
    try {
        LogSerOpen(args, StrFormat("ATResetOpen :%s", args.port.c_str()));
        args.ser->Open();
        return UpdateRomVComFlag(args, *args.ser);
    } catch (...) {
        return AtPortFailed(Log(), "ATResetOpen", args.port, false);
    }
}

void FlashOperation::BootATResetResponseCheck(SharedDefs::ParaArgs& args) {
    SetATResetRspStr(SharedDefs::Bytes{});
    Log().log("AT Reset Response check");
    const std::size_t waiting = args.ser->InWaiting();
    if (waiting == 0) return;
    Log().log(StrFormat("AT Reset Response %zu bytes ", waiting));
    const SharedDefs::Bytes rsp = args.ser->Read(args.ser->InWaiting());
    SetATResetRspStr(rsp);
    Log().log(StrFormat("AT Reset Response  str %s ", SharedDefs::trans(rsp).c_str()));
}

int FlashOperation::BootATResetCfgBaudClose(SharedDefs::ParaArgs& args) {
    const std::string port = args.ser->GetPortName();
    try {
        args.ser->Close();
        LogSerClose(args, StrFormat("ATResetClose :%s", port.c_str()));
        return 0;
    } catch (...) {
        return AtPortFailed(Log(), "ATResetClose", port, true);
    }
}

} // namespace BurnCore
