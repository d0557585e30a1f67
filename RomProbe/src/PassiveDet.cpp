// Passive detection: one probe, then up to four listening periods for the
// boot ROM's answer or the head of its power-up banner. After a banner the
// rest of it is checked and a second probe must be answered; after an answer
// the preamble is completed. Both paths end in the establishment check.
#include <algorithm>

#include "ProbeLog.h"
#include "RomProbe/RomProbeCls.h"
#include "RomProbe/TraceSwitches.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace RomProbe {

using SharedDefs::Seconds;
using SharedDefs::StrFormat;

namespace {

// Read timeout while watching for the banner head or the answer; the caller's timeout is put back
// when the watch ends.
constexpr Seconds kWatchTimeout{1.25};
constexpr int kWatchPeriods = 4;
constexpr Seconds kPostSendPause{0.12};
constexpr std::size_t kBusyInput = 4; // this many waiting bytes: the peer has answered already

// Positions where pattern starts in data, without overlaps, as a split would
// find them.
std::vector<std::size_t> FindAll(const Bytes& data, const Bytes& pattern) {
    std::vector<std::size_t> at;
    auto it = data.begin();
    while ((it = std::search(it, data.end(), pattern.begin(), pattern.end())) != data.end()) {
        at.push_back(static_cast<std::size_t>(it - data.begin()));
        it += static_cast<std::ptrdiff_t>(pattern.size());
    }
    return at;
}

// Whether bytes [start, start + tail.size()) of data equal tail.
bool HasAt(const Bytes& data, std::size_t start, const Bytes& tail) {
    // The size test comes first so std::equal never reads past the end: with 6 bytes, start 4 and
    // a 4-byte tail, 8 > 6 gives false.
    return data.size() >= start + tail.size() &&
           std::equal(tail.begin(), tail.end(), data.begin() + static_cast<std::ptrdiff_t>(start));
}

} // namespace

int RomProbeCls::BootPassiveDet(const ParaArgs& args) {
    auto& log = LogFor(ModName);
    SerialPort& ser = *args.ser;
    // When set, the whole-second value becomes the port's read timeout for the rest of this run,
    // including the banner tail and probe-answer reads.
    if (args.timeout) {
        ser.SetTimeout(Seconds(static_cast<double>(*args.timeout)));
        log.logDebug(StrFormat("BootPassiveDet set timtout %lld", static_cast<long long>(*args.timeout)));
    }
    log.logDebug("BootPassiveDet start ");
    // Outcome 0 means nothing matched, 1 the banner head, 2 the answer to the probe.
    const int outcome = BootPassivePeriodDetect(args, ser);
    if (outcome == 0) {
        log.logDebug("BootPassiveDet fail ");
        return SharedDefs::BootTipsDetFailErr;
    }
    if (outcome == 1) {
        // Banner path: the banner's tail must check out, then a fresh probe must be answered;
        // either step's error code is returned unchanged.
        if (const int r = BootPassiveTipsPostDet(args, ser)) return r;
        if (const int r = PassiveSyncDetect(args, ser)) return r;
    } else {
        // Answer path: the rest of the preamble is sent unless the peer already has bytes waiting;
        // the result is not checked.
        PassiveSyncDetPostSend(args, ser);
    }
    try {
        // Both paths meet here; a nonzero check becomes BootSyncDetTrigRspErr and a throw becomes
        // BootSyncDetTrigExceptErr.
        if (BootDetVagueEstProc(args, ser) != 0) return SharedDefs::BootSyncDetTrigRspErr;
    } catch (...) {
        log.logError("BootDetVagueEstProc except ");
        return SharedDefs::BootSyncDetTrigExceptErr;
    }
    log.logDebug("BootPassiveDet success ");
    return 0;
}

int RomProbeCls::BootPassivePeriodDetect(const ParaArgs&, SerialPort& ser) {
    auto& log = LogFor(ModName);
    const Bytes& head = tDldInitTipsInfo.FixTipsArray;
    const Bytes probe = NextProbe();
    // The expected answer is rspbytes' first nine bytes followed by testbyte_seq as it stands
    // after NextProbe, so only the answer to this probe matches.
    Bytes answer(rspbytes.begin(), rspbytes.begin() + 9);
    answer.push_back(static_cast<std::uint8_t>(testbyte_seq));
    log.log("BootPassivePeriodDetect start");

    const Seconds saved = ser.GetTimeout();
    ser.SetTimeout(kWatchTimeout);
    // Input is flushed before the probe so bytes left from earlier cannot match.
    ser.FlushInput();
    ser.Write(probe);
    ser.Drain();

    int outcome = 0;
    // Stops at the first nonzero outcome or after four periods, whichever comes first.
    for (int period = 0; period < kWatchPeriods && outcome == 0; ++period) {
        // On a miss, only the bytes this period added to recvbuf are logged.
        const std::size_t before = recvbuf.size();
        outcome = ReadUntilMuxStrRetType(ser, head, answer);
        if (outcome == 0) {
            const std::span<const std::uint8_t> added(recvbuf.data() + before, recvbuf.size() - before);
            log.logDebug(StrFormat("ReadUntilMuxStr(%d) recv %s ", period, trans(added).c_str()));
        }
    }
    if (outcome == 1)
        log.log("BootPassivePeriodDetect tips head success");
    else if (outcome == 2)
        log.log("BootPassivePeriodDetect rsp success");
    else
        log.logError("BootPassivePeriodDetect fail, not match");
    ser.SetTimeout(saved);
    return outcome;
}

int RomProbeCls::BootPassiveTipsPostDet(const ParaArgs&, SerialPort& ser) {
    auto& log = LogFor(ModName);
    const Bytes& head = tDldInitTipsInfo.FixTipsArray;
    const Bytes& tail = tDldInitTipsInfo.FixEndArray;
    // Works on recvbuf as the watch left it, so it has to run right after BootPassivePeriodDetect.
    recvone = recvbuf;
    log.logWarn("BootPassiveTipsPostDet start");

    const std::vector<std::size_t> heads = FindAll(recvone, head);
    if (heads.size() >= 2) log.logWarn(StrFormat("BootPassiveTipsPostDet seached cnt %zu", heads.size()));
    if (heads.empty()) {
        log.logError("BootPassiveTipsPostDet fail, seach fail");
        return SharedDefs::BootTipsDetFailErr;
    }
    // The bytes after the first head, up to the next head or the end.
    const std::size_t from = heads[0] + head.size();
    const std::size_t to = heads.size() >= 2 ? heads[1] : recvone.size();
    splitone_1.assign(recvone.begin() + static_cast<std::ptrdiff_t>(from), recvone.begin() + static_cast<std::ptrdiff_t>(to));

    // The end array is expected right after the version bytes: with four version bytes and a
    // four-byte end, bytes 4 to 7 after the head are compared, so end is 8.
    const std::size_t start = tDldInitTipsInfo.BRVersion.size();
    const std::size_t end = start + tail.size();
    const std::size_t have = splitone_1.size();
    if (have > 0) log.logWarn(StrFormat("BootPassiveTipsPostDet splitone_1  %s", trans(splitone_1).c_str()));
    // For example, with 10 bytes the check is made in place; with 5 bytes, 3 more are read and the
    // joined 8 are checked.
    if (have >= end) {
        if (!HasAt(splitone_1, start, tail)) return SharedDefs::BootTipsDetFailErr;
        log.logWarn("BootPassiveTipsPostDet seached success in 1st recv buf");
        return 0;
    }
    // Read returns fewer bytes when the port timeout passes, and a short read fails the check.
    recvtwo = ser.Read(end - have);
    if (recvtwo.size() < end - have) {
        log.logError(StrFormat("BootPassiveTipsPostDet fail, recv len(%zu) less than  remain_len(%zu) ", recvtwo.size(),
                               end - have));
        return SharedDefs::BootTipsDetFailErr;
    }
    comb_rpart = splitone_1;
    comb_rpart.insert(comb_rpart.end(), recvtwo.begin(), recvtwo.end());
    if (HasAt(comb_rpart, start, tail)) {
        log.log("BootPassiveTipsPostDet seached success");
        return 0;
    }
    log.logDebug(StrFormat("BootPassiveTipsPostDet left str(%s)", trans(comb_rpart).c_str()));
    log.log("BootPassiveTipsPostDet seached fail");
    return SharedDefs::BootTipsDetFailErr;
}

int RomProbeCls::PassiveSyncDetect(const ParaArgs& args, SerialPort& ser) {
    auto& log = LogFor(ModName);
    const Bytes probe = NextProbe();
    ser.Write(probe);
    ser.Drain();
    if (Trace().TraceSendData)
        log.logDebug(StrFormat("PassiveSyncDetect send %s ", trans(probe).c_str()));
    else
        log.logDebug("PassiveSyncDetect send");

    // The reply must be as long as rspbytes; a mismatch in the first four bytes is logged as an
    // error, a mismatch in bytes 4 to 8 as a warning, and both return BootSyncDetFailErr.
    const Bytes msg = ser.Read(rspbytes.size());
    if (msg.size() < rspbytes.size()) {
        log.logError(StrFormat("PassiveSyncDetect fail, recv len(%zu) less than %zu", msg.size(), rspbytes.size()));
        log.logError(StrFormat("PassiveSyncDetect fail, recv msg %s", trans(msg).c_str()));
        return SharedDefs::BootSyncDetFailErr;
    }
    if (!std::equal(msg.begin(), msg.begin() + 4, rspbytes.begin())) {
        log.logError(StrFormat("PassiveSyncDetect fail, recv msg %s", trans(msg).c_str()));
        return SharedDefs::BootSyncDetFailErr;
    }
    if (!std::equal(msg.begin(), msg.begin() + 9, rspbytes.begin())) {
        log.logWarn(StrFormat("PassiveSyncDetect sync not match all, recv msg %s", trans(msg).c_str()));
        return SharedDefs::BootSyncDetFailErr;
    }
    // An answer to an older probe is accepted too, but only the answer to
    // this one is followed by the rest of the preamble.
    if (msg[9] == testbyte_seq) PassiveSyncDetPostSend(args, ser);
    log.log("PassiveSyncDetect success");
    return 0;
}

int RomProbeCls::PassiveSyncDetPostSend(const ParaArgs&, SerialPort& ser) {
    auto& log = LogFor(ModName);
    log.logDebug("PassiveSyncDetPostProc enter");
    clock.SleepFor(kPostSendPause);
    // Four or more waiting bytes mean the peer has already answered, so nothing is sent and 0 is
    // returned; 1 means the preamble went out.
    if (ser.InWaiting() >= kBusyInput) return 0;
    ser.Write(preamble_bytes); // the part word twice
    ser.Drain();
    if (Trace().TraceSendData)
        log.log(StrFormat("PassiveSyncDetPostProc send %s ", trans(preamble_bytes).c_str()));
    else
        log.log("PassiveSyncDetPostProc send");
    return 1;
}

} // namespace RomProbe
