// Triggers that write the preamble part word and judge what the device on
// the line answers: four bytes from an idle peer, the establishment answer
// from an established one. The outcome is kept in the two flush flags.
#include "ProbeLog.h"
#include "RomProbe/RomProbeCls.h"
#include "RomProbe/TraceSwitches.h"
#include "SharedDefs/StrFormat.h"

namespace RomProbe {

using SharedDefs::Seconds;
using SharedDefs::StrFormat;

namespace {

constexpr Seconds kReplyPause{0.12};
constexpr std::size_t kIdleReplyLen = 4;

} // namespace

int RomProbeCls::FlushAgBuffRsp(const ParaArgs&, SerialPort& ser) {
    auto& log = LogFor(ModName);
    clock.SleepFor(kReplyPause);
    const std::size_t waiting = ser.InWaiting();
    if (waiting == 0) return 0;
    log.logDebug(StrFormat("FlushAgBuffRsp %zu bytes ", waiting));
    const Bytes got = ReadWaiting(ser);
    log.logDebug(StrFormat("FlushAgBuffRsp str %s ", trans(got).c_str()));
    return 1;
}

int RomProbeCls::TrigWaitAgRsp(const ParaArgs&, SerialPort& ser) {
    auto& log = LogFor(ModName);
    const std::size_t waiting = ser.InWaiting();
    if (waiting == 0) return 0;
    log.logDebug(StrFormat("TrigWaitAgRsp %zu bytes ", waiting));
    const Bytes MsgTmp = ReadWaiting(ser);
    if (MsgTmp.size() == kIdleReplyLen) {
        if (MsgTmp != premble_partbytes) log.logWarn(StrFormat("TrigWaitAgRsp idle str %s ", trans(MsgTmp).c_str()));
        flushIdleRspSucc = 1;
        return 0;
    }
    if (MsgTmp.size() < estabrspbytes.size()) return 0;
    log.logDebug(StrFormat("TrigWaitAgRsp est str %s ", trans(MsgTmp).c_str()));
    if (!IsEstablishAnswer(MsgTmp)) return 0;
    flushEstRspSucc = 1;
    return 1;
}

int RomProbeCls::TriggerAgRsp(const ParaArgs& args, SerialPort& ser) {
    auto& log = LogFor(ModName);
    ser.FlushInput();
    int idx = 0;
    for (; idx < 2; ++idx) {
        log.logDebug(StrFormat("TriggerAgRsp part1 try idx %d", idx));
        ser.Write(premble_partbytes);
        ser.Drain();
        clock.SleepFor(kReplyPause);
        if (TrigWaitAgRsp(args, ser) == 1) {
            log.logDebug(StrFormat("TriggerAgRsp part1 idx(%d) success ", idx));
            break;
        }
    }
    if (flushEstRspSucc == 1) return 1;
    // An idle peer gets more tries to become established.
    const int last = flushIdleRspSucc == 1 ? 4 : 2;
    for (idx = 2; idx <= last; ++idx) {
        log.logDebug(StrFormat("TriggerAgRsp part2 try idx %d", idx));
        ser.Write(premble_partbytes);
        clock.SleepFor(kReplyPause);
        if (TrigWaitAgRsp(args, ser) == 1) {
            log.logDebug(StrFormat("TriggerAgRsp part2 idx(%d) success ", idx));
            break;
        }
    }
    return flushEstRspSucc == 1 ? 1 : 0;
}

} // namespace RomProbe
