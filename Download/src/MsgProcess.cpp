// The one place where a command meets its reply: send, receive, check,
// retry within the limits, keep what the reply carries, advance the counters.
#include "DldLog.h"
#include "Download/DLDManage.h"
#include "Download/ProtocolCmd.h"
#include "Download/ProtocolConsts.h"
#include "Download/ProtocolInfo.h"
#include "Download/ProtocolRsp.h"
#include "Download/TraceSwitches.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/UserBreak.h"

namespace Download {

namespace {
constexpr int kMaxErrCount = 4;            // a sixth attempt is never made
constexpr int kMaxSilentReceptions = 3;    // receptions without a single byte
constexpr SharedDefs::Seconds kRecvFailPause{1.0};
constexpr SharedDefs::Seconds kSilentGiveUpPause{1.2};
constexpr SharedDefs::Seconds kCheckFailPause{0.1};

bool RetriedNack(std::uint32_t code) {
    return code == SharedDefs::CrcCheckError || code == SharedDefs::CommandIDError ||
           code == SharedDefs::LenCrcCheckError;
}

void Banner(Journal::CModLog& log, const char* what, const char* blanks) {
    log.log(std::string(what) + blanks + "\t\t\t******");
}

// What an accepted reply hands on to the transfer record.
void Keep(const ProtocolRsp& rsp, ProtocolInfo& info) {
    switch (rsp.Command) {
    case GetVersionCmd: info.Version = rsp.Data; break;
    case SelImageCmd: info.CurImageId = SharedDefs::getint32(*rsp.Data); break;
    case DataHeadCmd: info.BufferLen = SharedDefs::getint32(*rsp.Data); break;
    case DldReadMemCmd: info.ReadBackData = SharedDefs::getint32(*rsp.Data); break;
    default: break;
    }
}
} // namespace

int DLDManage::MsgProcess(SharedDefs::SerialPort& ser, ProtocolCmd& cmd, ProtocolRsp& rsp, ProtocolInfo& info) {
    auto& log = Log();
    int errCount = 0;
    int rspNoCount = 0;
    int ret = 0;
    if (Trace().TraceCmdFlag) {
        Banner(log, "MsgProcess Start", "      ");
        cmd.DumpFix();
        Banner(log, "MsgProcess Sending", "  ");
    }
    for (;;) {
        // The operator's break ends the exchange between attempts; the
        // driver's guard takes it from here.
        SharedDefs::CheckUserBreak();
        ret = 0;
        if (errCount > kMaxErrCount) {
            ret = SharedDefs::MsgMaxCntErr;
            log.logError(StrFormat("MsgProcess: RecvRsp Ret=0x%x, exceed MaxErrCount=%d ", ret, kMaxErrCount));
            break;
        }
        rsp.Reset();
        ser.FlushInput();
        cmd.ErrCount = errCount;
        cmd.UpdateSequece(info);
        cmd.Send(ser);
        if (cmd.Command == DisconnectCmd) cmd.Send(ser);

        ret = rsp.RecvRsp(ser, cmd);
        if (ret != 0) {
            ++errCount;
            clock.SleepFor(kRecvFailPause);
            if (rsp.readfixlen == 0 && ++rspNoCount >= kMaxSilentReceptions) {
                log.logError(StrFormat("MsgProcess: RecvRsp RspNoCount %d, return ", rspNoCount));
                clock.SleepFor(kSilentGiveUpPause);
                break;
            }
            log.logError(StrFormat("MsgProcess: RecvRsp Ret=0x%x", ret));
            continue;
        }

        ret = rsp.CheckRsp(cmd);
        if (ser.step == 1 && cmd.Command == DoneCmd && ret == SharedDefs::CommandIDError) {
            if (rsp.CheckDoneCmdRsp(cmd) == 0) {
                // The agent answers the last done in the loader's identity:
                // the transfer is complete.
                log.log("MsgProcess: CheckRsp Receive LPC Done Rsp");
                ret = 0;
                break;
            }
            ++errCount;
            log.logError(StrFormat("MsgProcess: CheckRsp Ret=0x%x", ret));
            continue;
        }
        if (ret == 0) {
            Keep(rsp, info);
            break;
        }
        ++errCount;
        if (ret == NACK && !RetriedNack(rsp.NackErrorCode)) {
            log.logError(StrFormat("MsgProcess: CheckRsp Ret=0x%x, Errorcdoe = 0x%x", ret, rsp.NackErrorCode));
            break;
        }
        log.logError(StrFormat("MsgProcess: CheckRsp Ret=0x%x", ret));
        clock.SleepFor(kCheckFailPause);
    }
    if (rsp.Command == DownloadDataCmd)
        ++info.CurDownCmdSequence;
    else
        ++info.CurOtherCmdSequence;
    if (Trace().TraceCmdFlag) Banner(log, "MsgProcess End", "      ");
    return ret;
}

} // namespace Download
