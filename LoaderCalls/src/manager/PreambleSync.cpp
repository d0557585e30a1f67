/*
 * Synchronises with the device by sending a fixed four-byte preamble word twice per attempt and
 * waiting for the same four bytes to come back, retrying until they match or the error budget runs
 * out. LPCSyncProcess loads the parameters, runs the handler on the port they name, and records
 * sync state 1 only on success. A later sync after a success therefore gets only four attempts. A
 * user break or any standard exception becomes DownloadBreakError and clears that state.
 */
#include <exception>

#include "Exchange.h"
#include "LoaderCalls/LpcTrace.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace LoaderCalls {

using SharedDefs::Bytes;
using SharedDefs::Seconds;
using SharedDefs::StrFormat;

int LPCManage::LPCSyncProcessHandler(SharedDefs::SerialPort& ser) {
    const auto& log = MgrLog(ModName);
    const Bytes word{0xCD, 0xD3, 0x02, 0x2B}; // the preamble word 0x2B02D3CD, least significant byte first
    // After an earlier success (state 1) only four failed attempts are allowed; otherwise the
    // configured max_preamble_cnt applies.
    const std::int64_t MaxErrCount = GetSyncStat() == 1 ? 4 : max_preamble_cnt;
    std::int64_t ErrCount = 0;
    if (!Trace().TracePreambleDisable) trace(ModName, "LPC Preamble Send");
    ser.Drain();
    TimeoutGuard timeout(ser);
    timeout.Set(Seconds(0.5));
    for (;;) {
        // This is checked every round, so a user break raises out of the loop and LPCSyncProcess
        // maps it to DownloadBreakError.
        SharedDefs::CheckUserBreak();
        if (ErrCount >= MaxErrCount) {
            trace(ModName, StrFormat("LPC Preamble Received No Response %lld Times", static_cast<long long>(ErrCount)));
            return SharedDefs::PreambleNoRspErr;
        }
        ser.Write(word);
        ser.Write(word);
        if (Trace().TraceSendData) {
            TraceTime(ModName);
            Bytes sent = word;
            sent.insert(sent.end(), word.begin(), word.end());
            log.log(trans(sent));
        }
        // The read waits at most the 0.5 s set above; fewer than four bytes counts as one failed
        // attempt, and the word pair is sent again.
        const Bytes rsp = ser.Read(4);
        if (rsp.size() < 4) {
            ++ErrCount;
            continue;
        }
        if (!Trace().TracePreambleDisable) trace(ModName, "LPC Preamble Received Rsp");
        // Only the exact word back is success; any other four bytes are logged, and the input is
        // cleared before the next attempt.
        if (rsp == word) {
            if (Trace().TraceRspData) {
                TraceTime(ModName);
                log.log("LPC Sync Success");
                log.log(trans(rsp));
            }
            return 0;
        }
        log.logError("LPC Sync Preamble Received Rsp err:" + trans(rsp) + " ");
        // Bytes still arriving after a wrong reply get 0.1 s to land, then are read out and logged
        // so they are not taken as the next reply.
        if (ser.InWaiting() > 0) {
            clock.SleepFor(Seconds(0.1));
            const Bytes stray = ser.Read(ser.InWaiting());
            log.logWarn("LPC Sync Preamble Received unexpected " + trans(stray));
        }
        ser.Drain();
        ser.FlushInput();
        ++ErrCount;
    }
}

int LPCManage::LPCSyncProcess(const SharedDefs::ParaArgs& args) {
    try {
        SetLPCPara(args);
        const int ret = LPCSyncProcessHandler(PortOf(args));
        // The next call's attempt limit depends on this state.
        SetSyncStat(ret == 0 ? 1 : 0);
        return ret;
    } catch (const SharedDefs::UserBreak&) {
        SetSyncStat(0);
        MgrLog(ModName).logError("LPCSyncProcess no response");
        return SharedDefs::DownloadBreakError;
    } catch (const std::exception& e) {
        SetSyncStat(0);
        MgrLog(ModName).logError("LPCSyncProcess except");
        MgrLog(ModName).logError(std::string("LPCSyncProcess ") + e.what());
        return SharedDefs::DownloadBreakError;
    }
}

} // namespace LoaderCalls
