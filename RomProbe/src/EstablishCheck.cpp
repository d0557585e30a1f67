// Establishment check: after a detection mode saw the boot ROM, make sure it
// has entered its download protocol by sending the preamble until it gives
// its establishment answer, at most 11 times with a pause after each miss.
#include "ProbeLog.h"
#include "RomProbe/RomProbeCls.h"
#include "RomProbe/TraceSwitches.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace RomProbe {

using SharedDefs::Seconds;
using SharedDefs::StrFormat;

namespace {

// Waited once before the check and again after every short or wrong reply, so eleven misses spend
// 14.4 seconds in these pauses alone.
constexpr Seconds kSettlePause{1.2};
constexpr Seconds kAnswerTimeout{0.5};
// ErrCount starts at 0 and the loop gives up only once it exceeds this value, so sends are made
// with ErrCount 0 through 10.
constexpr int MaxErrCount = 10;

} // namespace

int RomProbeCls::BootDetVagueEstProc(const ParaArgs&, SerialPort& ser) {
    auto& log = LogFor(ModName);
    log.log("BootDetVagueEstProc start");
    clock.SleepFor(kSettlePause);

    // The waiting count only picks a debug line, 0 for idle and 4 for established; any waiting
    // bytes are read and dropped so they cannot pass for the answer.
    const std::size_t waiting = ser.InWaiting();
    if (waiting == 0)
        log.logDebug("BootDetVagueEstProc, BR is idle");
    else if (waiting == 4)
        log.logDebug("BootDetVagueEstProc, BR is establish");
    if (waiting > 0) {
        log.logDebug(StrFormat("BootDetVagueEstProc FlushRecvBuff %zu bytes ", waiting));
        const Bytes stale = ReadWaiting(ser);
        log.logDebug(StrFormat("BootDetVagueEstProc FlushRecvBuff str %s ", trans(stale).c_str()));
    }
    ser.Drain();
    ser.FlushInput();
    // The caller's timeout is saved here and put back after the loop; meanwhile each Read waits at
    // most half a second.
    const Seconds timeoutback = ser.GetTimeout();
    ser.SetTimeout(kAnswerTimeout);
    log.log("BootDetVagueEstProc Send");

    int RetValue = 0;
    for (int ErrCount = 0;; ) {
        if (ErrCount > MaxErrCount) {
            RetValue = SharedDefs::PreambleNoRspErr;
            break;
        }
        ser.Write(preamble_bytes); // the part word twice
        ser.Drain();
        // A read shorter than the answer means the timeout passed; it counts as a miss, pauses and
        // flushes before the next send.
        const Bytes Msg = ser.Read(estabrspbytes.size());
        if (Msg.size() < estabrspbytes.size()) {
            ++ErrCount;
            log.log(StrFormat("BootDetVagueEstProc, BR is idle, recv str(%zu):%s ", Msg.size(), trans(Msg).c_str()));
            clock.SleepFor(kSettlePause);
            ser.FlushInput();
            continue;
        }
        if (Trace().TraceSendData) {
            TraceTime(ModName);
            log.log(trans(preamble_bytes));
        }
        if (Trace().TracePreambleDisable == 0) trace(StrFormat("BootDetVagueEstProc Received Rsp(%d)", ErrCount));
        // A full-length reply that is not the establishment answer is logged, its trailing bytes
        // are read out and flushed, and it counts as a miss.
        if (IsEstablishAnswer(Msg)) {
            if (Trace().TraceRspData) {
                TraceTime(ModName);
                log.log("BootDetVagueEstProc Success");
                log.log(trans(Msg));
            }
            ser.FlushInput();
            // RetValue stays 0 on this path; only running past MaxErrCount sets PreambleNoRspErr.
            flushEstRspSucc = 1;
            break;
        }
        log.logError(StrFormat("BootDetVagueEstProc Received Rsp err:%s ", trans(Msg).c_str()));
        clock.SleepFor(kSettlePause);
        if (const std::size_t extra = ser.InWaiting()) {
            log.logDebug(StrFormat("BootDetVagueEstProc flushInput %zu bytes ", extra));
            const Bytes rest = ReadWaiting(ser);
            log.logDebug(StrFormat("BootDetVagueEstProc flushInput str %s ", trans(rest).c_str()));
        }
        ser.FlushInput();
        ++ErrCount;
    }
    ser.SetTimeout(timeoutback);
    return RetValue;
}

} // namespace RomProbe
