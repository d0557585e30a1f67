// Preempt detection: catch the boot ROM while it starts by sending a probe
// every read timeout until one is answered or the time window passes, then
// confirm with the establishment check.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ProbeLog.h"
#include "RomProbe/RomProbeCls.h"
#include "RomProbe/TraceSwitches.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace RomProbe {

using SharedDefs::Seconds;
using SharedDefs::StrFormat;

namespace {

constexpr int kMaxProbes = 10000;
constexpr int kDefaultProbeMs = 10;
constexpr Seconds kPostProcPause{0.12};
constexpr std::size_t kBusyInput = 4;

} // namespace

void RomProbeCls::ClearWindow() {
    std::fill(prmt_recvbuf.begin(), prmt_recvbuf.end(), 0);
    prmt_curpos = prmt_headpos = prmt_curlen = 0;
}

int RomProbeCls::BootPreemptDet(const ParaArgs& args) {
    auto& log = LogFor(ModName);
    SerialPort& ser = *args.ser;
    log.log("BootPreemptDet start ");
    // Each run discards as many matches as its own record asks for: a test
    // setting of an earlier run does not linger.
    // A configured count beyond int (up to 0xFFFFFFFF) discards every match,
    // as it says, rather than turning negative.
    discard_n_pkt = static_cast<int>(std::clamp<std::int64_t>(args.premptest, 0, std::numeric_limits<int>::max()));
    if (discard_n_pkt > 0)
        log.logDebug(StrFormat("BootPreemptDet test mode, discard %d sync detect rsp packet", discard_n_pkt));
    const std::int64_t probeMs = args.prmptime > 0 ? args.prmptime : kDefaultProbeMs;
    ser.SetTimeout(Seconds(static_cast<double>(probeMs) / 1000.0));
    log.logDebug(StrFormat("BootPreemptDet set timtout (%lld)ms", static_cast<long long>(probeMs)));

    globalresetcnt = syncschcnt = flushEstRspSucc = flushIdleRspSucc = 0;
    // Bytes of an earlier run must not complete an answer in this one.
    ClearWindow();
    int dicard_pkt = 0;
    const Seconds StartTimeRecord = clock.Now();

    bool matched = false;
    for (int n = 0; n < kMaxProbes && !matched; ++n) {
        int r = PreemmptSyncDetectTest(args, ser);
        if (r == 0 && dicard_pkt < discard_n_pkt) {
            ++dicard_pkt;
            log.logError(StrFormat("BootPreemptDet  success, test mode discard %d pkt", dicard_pkt));
            r = 1;
        }
        if (r == 0) {
            log.log("BootPreemptDet success");
            PreemmptSyncDetPostProc(args, ser);
            matched = true;
        } else if (r == SharedDefs::DownloadBreakError) {
            return r;
        } else if (std::floor((clock.Now() - StartTimeRecord).count()) > static_cast<double>(args.prempt_detect_time)) {
            log.log(StrFormat("BootPreemptDet timeout(%llds)", static_cast<long long>(args.prempt_detect_time)));
            return SharedDefs::BootSyncDetFailErr;
        }
    }
    if (!matched) {
        log.logError("BootPreemptDet timeout ");
        return SharedDefs::BootSyncDetFailErr;
    }
    try {
        if (BootDetVagueEstProc(args, ser) != 0) return SharedDefs::BootSyncDetTrigRspErr;
    } catch (...) {
        log.logError("DldEstPreambleProc except ");
        return SharedDefs::BootSyncDetTrigExceptErr;
    }
    return 0;
}

int RomProbeCls::PreemmptSyncDetectTest(const ParaArgs& args, SerialPort& ser) {
    ++syncschcnt;
    const Bytes probe = NextProbe();
    ser.Write(probe);
    ser.Drain();
    if (Trace().TraceMsgEnable == 1)
        LogFor(ModName).logDebug(StrFormat("PreemmptSyncDetect send %s ", trans(probe).c_str()));
    return ReadUntilSChkWithTB(args, ser);
}

int RomProbeCls::PreemmptSyncDetPostProc(const ParaArgs&, SerialPort& ser) {
    auto& log = LogFor(ModName);
    // The byte after the nine matched ones: the answer's test byte.
    const std::size_t last = (prmt_headpos + prmt_searchsize) % prmt_bufsize;
    if (prmt_recvbuf[last] != testbyte_seq) return 0; // not the answer to the latest probe
    clock.SleepFor(kPostProcPause);
    if (ser.InWaiting() >= kBusyInput) return 0;
    log.logDebug("PreemmptSyncDetPostProc post proc ");
    ser.Write(preamble_bytes); // the part word twice
    ser.Drain();
    if (Trace().TraceSendData)
        log.logDebug(StrFormat("PreemmptSyncDetPostProc send %s ", trans(preamble_bytes).c_str()));
    else
        log.logDebug("PreemmptSyncDetPostProc send ");
    return 1;
}

} // namespace RomProbe
