// The sliding search of preempt detection: read the port one byte at a time
// into a ten-byte ring and, after each byte, test for the idle answer, the
// established answer, the global-reset marker and the time limit. A match
// leaves the window as it is, so the caller can read the answer's test byte.
#include <cmath>

#include "ProbeLog.h"
#include "RomProbe/RomProbeCls.h"
#include "RomProbe/TraceSwitches.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/StrFormat.h"

namespace RomProbe {

using SharedDefs::StrFormat;

namespace {

constexpr int kMaxGlobalResets = 5;
constexpr double kSearchSeconds = 1; // whole seconds a call may exceed before it gives up

} // namespace

Bytes RomProbeCls::PrmtWindow() const {
    Bytes out;
    for (std::size_t i = 0; i < prmt_bufsize; ++i) out.push_back(prmt_recvbuf[(prmt_headpos + i) % prmt_bufsize]);
    return out;
}

int RomProbeCls::ReplacePrmtBuf(std::size_t idx, std::uint8_t bytev) {
    if (idx >= prmt_bufsize) return SharedDefs::BootSyncDetFailErr;
    prmt_recvbuf[idx] = bytev;
    return 0;
}

void RomProbeCls::TracePrmtBuf() {
    if (Trace().TraceMsgEnable == 0) return;
    LogFor(ModName).logDebug(StrFormat("TracePrmtBuf order %s", trans(PrmtWindow()).c_str()));
}

int RomProbeCls::ReadUntilSChkWithTB(const ParaArgs&, SerialPort& ser) {
    auto& log = LogFor(ModName);
    const bool traced = Trace().TraceMsgEnable == 1;
    if (traced) log.logDebug("ReadUntilSChkWithTB search start");
    const SharedDefs::Seconds start = clock.Now();
    int AddBytesCnt = 0;

    // Compares window position i with want; on a difference writes the miss
    // line (kind "prmt" or "est") and the window trace.
    auto same = [&](std::size_t i, std::uint8_t want, const char* kind) {
        const std::size_t slot = (prmt_headpos + i) % prmt_bufsize;
        if (prmt_recvbuf[slot] == want) return true;
        if (traced)
            log.logDebug(StrFormat("ReadUntilSChkWithTB miss %s, [%zu]=%x [%zu]=%x ", kind, slot, prmt_recvbuf[slot], i, want));
        TracePrmtBuf();
        return false;
    };

    for (;;) {
        if (AddBytesCnt > 0 && ser.InWaiting() == 0) {
            if (traced) log.logDebug(StrFormat("ReadUntilSChkWithTB rd break, add cnt=%d", AddBytesCnt));
            return SharedDefs::BootSyncDetFailErr;
        }
        const Bytes c = ser.Read(1);
        if (c.empty()) {
            if (traced) log.logDebug(StrFormat("ReadUntilSChkWithTB rd timeout, add cnt=%d", AddBytesCnt));
            return SharedDefs::BootSyncDetFailErr;
        }
        ++AddBytesCnt;
        ReplacePrmtBuf(prmt_curpos % prmt_bufsize, c[0]);
        prmt_curpos = (prmt_curpos + 1) % prmt_bufsize;
        ++prmt_curlen;

        if (prmt_curlen >= prmt_bufsize) {
            prmt_curlen = prmt_bufsize;
            prmt_headpos = prmt_curpos;

            bool idle = true;
            for (std::size_t i = 0; i < prmt_searchsize && idle; ++i) idle = same(i, rspbytes[i], "prmt");
            if (idle) {
                log.logDebug("ReadUntilSChkWithTB success prmt");
                log.logDebug(StrFormat("TracePrmtBuf byte seq 0x%x", testbyte_seq));
                log.logDebug(StrFormat("TracePrmtBuf %s", trans(PrmtWindow()).c_str()));
                return 0;
            }

            // Position 3 is never compared; a match through position 8 counts
            // even when position 9 then differs.
            bool established = false;
            for (std::size_t i = 0; i < prmt_bufsize; ++i) {
                if (i == rsp1bytes.size() - 1) continue;
                if (!same(i, estabrspbytes[i], "est")) break;
                if (i == prmt_searchsize - 1) established = true;
            }
            if (established) {
                log.logDebug("ReadUntilSChkWithTB success est ");
                log.logDebug(StrFormat("TracePrmtBuf byte seq 0x%x", testbyte_seq));
                log.logDebug(StrFormat("TracePrmtBuf order %s", trans(PrmtWindow()).c_str()));
                TracePrmtBuf();
                return 0;
            }
        }

        if (prmt_curlen >= tmp_resetbytes.size()) {
            bool marker = true;
            for (std::size_t k = 0; k < tmp_resetbytes.size() && marker; ++k)
                marker = prmt_recvbuf[(prmt_curpos + prmt_bufsize - 1 - k) % prmt_bufsize] ==
                         tmp_resetbytes[tmp_resetbytes.size() - 1 - k];
            if (marker && ++globalresetcnt >= kMaxGlobalResets) {
                log.log("GlobalReset");
                return SharedDefs::DownloadBreakError;
            }
        }

        if (std::floor((clock.Now() - start).count()) > kSearchSeconds) {
            log.logDebug("ReadUntilSChkWithTB search timeout");
            return SharedDefs::BootSyncDetFailErr;
        }
    }
}

} // namespace RomProbe
