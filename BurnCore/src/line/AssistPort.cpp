// The command on a line's second (assist) port: the configured text goes to
// the firmware on the board so that the chip restarts into its download boot,
// and whatever arrives within half a second is handed to the host's record,
// not judged.
#include <exception>
#include <stdexcept>
#include <string>

#include "Journal/ExceptionHook.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"
#include "line/FlashOperation.h"

namespace BurnCore {

using SharedDefs::StrFormat;

namespace {
// The whole answer window: whatever the board sends after this is not read.
constexpr SharedDefs::Seconds kAnswerWait{0.5};
// A short pause after closing the assist port, before the method returns.
constexpr SharedDefs::Seconds kClosePause{0.001};

// The failure's cause, where a traceback would go.
void LogFault(const Journal::CModLog& log, const std::exception_ptr& fault) {
    log.logError(Journal::DescribeException(fault));
}
} // namespace

// The kept answer is cleared first, so an early return leaves none. With detect nonzero nothing is
// sent and 0 is returned. An empty configured command gives AssSndComCmdFailErr, so it cannot pass
// for a sent command.
int FlashOperation::BootAssSndPortProc(SharedDefs::ParaArgs& args) {
    AssSndPortCmdRspStr.reset();
    if (args.detect != 0) return 0;
    // Thrown outside the try below, so it reaches the caller rather than becoming a code.
    if (!args.tTransPara) throw std::logic_error("BootAssSndPortProc: no run parameters loaded");
    const std::string cmd = args.tTransPara->GetTrSubAPara().GetAssSndPortCmd();
    if (cmd.empty()) {
        Log().log("BootAssSndPortProc assist_second_port_cmd empty, cancel");
        return SharedDefs::AssSndComCmdFailErr;
    }
    // On a failed open the port was never opened, so it is not closed here.
    if (const int ret = BootAssSndPortCfgOpen(args)) return ret;
    SharedDefs::SerialPort& ser = *args.snd_ass_ser;
    int result = 0;
    try {
        // Pending output goes out and stale input is dropped first, so the answer read later holds
        // only bytes that arrived after this command.
        ser.Drain();
        ser.FlushInput();
        const SharedDefs::Bytes text(cmd.begin(), cmd.end());
        Log().log(SharedDefs::trans(text));
        ser.Write(text);
        GetClock().SleepFor(kAnswerWait);
        BootAssSndPortCmdRspCheck(args);
        ser.Drain();
    } catch (...) {
        Log().logCritical("\n BootAssSndPortCmd except");
        LogFault(Log(), std::current_exception());
        result = SharedDefs::UnknownExceptError;
    }
    ser.Close();
    GetClock().SleepFor(kClosePause);
    Log().log("BootAssSndPortCmd finish");
    return result;
}

// A missing assist port object and a failed open both end as AssSndComOpenFailErr. The port name
// is logged only for a SerialPortError, which can come only once the object exists.
int FlashOperation::BootAssSndPortCfgOpen(SharedDefs::ParaArgs& args) {
    Log().log(StrFormat("BootAssSndPortOpen:baud  %lld", static_cast<long long>(args.snd_ass_port_baud)));
    std::string port;
    try {
        if (!args.snd_ass_ser) throw std::logic_error("no assist port object");
        port = args.snd_ass_ser->GetPortName();
        Log().log(StrFormat("BootAssSndPortOpen :%s", port.c_str()));
        args.snd_ass_ser->Open();
        return 0;
    } catch (const SharedDefs::SerialPortError& e) {
        Log().logDebug(StrFormat("args.snd_ass_ser.port :%s", port.c_str()));
        Log().logCritical(StrFormat("\n BootAssSndPortOpen:A fatal error occurred: %s", e.what()));
    } catch (...) {
        Log().logCritical("\n BootAssSndPortOpen:A fatal error occurred");
    }
    return SharedDefs::AssSndComOpenFailErr;
}

void FlashOperation::BootAssSndPortCmdRspCheck(SharedDefs::ParaArgs& args) {
    // Empty rather than no value: an empty answer means the check ran and nothing had arrived.
    AssSndPortCmdRspStr = SharedDefs::Bytes{};
    Log().log("BootAssSndPortCmdRspCheck check");
    SharedDefs::SerialPort& ser = *args.snd_ass_ser;
    // Reads exactly the count waiting at this moment; bytes arriving during the read stay in the
    // port.
    if (const std::size_t waiting = ser.InWaiting()) {
        Log().log(StrFormat("BootAssSndPortCmdRspCheck recv %zu bytes ", waiting));
        AssSndPortCmdRspStr = ser.Read(waiting);
        Log().log(StrFormat("BootAssSndPortCmdRspCheck  str %s ", SharedDefs::trans(*AssSndPortCmdRspStr).c_str()));
    }
    // Without the host's record the answer is kept only on this object, and the command still
    // succeeds.
    if (!args.tRst2DldInfo) {
        Log().log("BootAssSndPortCmdRspCheck  tRst2DldInfo except");
        return;
    }
    args.tRst2DldInfo->AssSndPortCmdRspStr = *AssSndPortCmdRspStr;
}

} // namespace BurnCore
