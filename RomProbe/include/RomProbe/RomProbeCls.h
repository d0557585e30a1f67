#pragma once
// The detection engine: one per line, finding the chip's boot ROM on the
// line's serial port before a download. It holds the fixed patterns of the
// detection exchange, the buffers and counters of one run, and the ring
// window of the preempt search; every detection procedure is one of its
// operations. Used by the one thread that runs its line; takes no lock.
//
// Expected outcomes are result codes (SharedDefs/ErrorCodes.h). A failure of
// the port itself (SharedDefs::SerialPortError, or anything else thrown by a
// port call) leaves a procedure as an exception; the dispatcher RomProbeProc
// turns it into a result code. Every pause and time limit runs on the
// engine's clock, which must be the clock the port waits on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "RomProbe/DldInitTipsInfo.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/Clock.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/SerialPort.h"

namespace RomProbe {

using SharedDefs::Bytes;
using SharedDefs::ParaArgs;
using SharedDefs::SerialPort;

// The value that follows v in the rolling test byte: 0xC1, 0xC2, ..., 0xFF,
// 0xC0, ... from 0, always with the two top bits set.
inline int NextTestByte(int v) { return ((v + 1) & 0x3F) | 0xC0; }

class RomProbeCls {
public:
    explicit RomProbeCls(std::string ModName, SharedDefs::Clock& clock = SharedDefs::SystemClock());

    // Empties the work buffers and clears the test byte, the global-reset
    // count and both flush flags; the window, syncschcnt and discard_n_pkt
    // stay. Called at the start of every detection run.
    void Reset();

    // Read the port one byte at a time (each read waits at most the port's
    // read timeout), appending to recvbuf, until recvbuf ends with a pattern:
    // 1 for terminator, 2 for mux_terminator (terminator wins a tie), 0 when
    // a read brings nothing, size bytes came (when given), or the port's read
    // timeout has passed since the call began.
    int ReadUntilMuxStrRetType(SerialPort& ser, const Bytes& terminator, const Bytes& mux_terminator,
                               std::optional<std::size_t> size = std::nullopt);
    int ReadUntilOneStr(SerialPort& ser, const Bytes& terminator, std::optional<std::size_t> size = std::nullopt);

    // Passive detection (args.detect 1): one probe, then watch for the
    // answer or the power-up banner; see PassiveDet.cpp.
    int BootPassivePeriodDetect(const ParaArgs& args, SerialPort& ser);
    int BootPassiveTipsPostDet(const ParaArgs& args, SerialPort& ser);
    int PassiveSyncDetPostSend(const ParaArgs& args, SerialPort& ser);
    int PassiveSyncDetect(const ParaArgs& args, SerialPort& ser);
    int BootPassiveDet(const ParaArgs& args);

    // Preempt detection (args.detect 2): a probe every read timeout within a
    // time window; see PreemptDet.cpp.
    int PreemmptSyncDetectTest(const ParaArgs& args, SerialPort& ser);
    int PreemmptSyncDetPostProc(const ParaArgs& args, SerialPort& ser);
    // Establishment check: 0 once the boot ROM answers the preamble with
    // estabrspbytes, PreambleNoRspErr after 11 attempts.
    int BootDetVagueEstProc(const ParaArgs& args, SerialPort& ser);
    int BootPreemptDet(const ParaArgs& args);

    // One detection run in the mode args.detect on args.ser; the port's read
    // timeout is as before afterwards. Any failure gives BootSyncDetFailErr.
    int RomProbeProc(const ParaArgs& args);

    // The sliding search of preempt detection: 0 when the window holds an
    // answer, DownloadBreakError at the fifth global-reset marker of the run,
    // BootSyncDetFailErr otherwise.
    int ReadUntilSChkWithTB(const ParaArgs& args, SerialPort& ser);
    int ReplacePrmtBuf(std::size_t idx, std::uint8_t bytev);
    void TracePrmtBuf();

    // Triggers that judge the reply of a device to the preamble part word;
    // nothing in the detection flows calls them.
    int FlushAgBuffRsp(const ParaArgs& args, SerialPort& ser);
    int TrigWaitAgRsp(const ParaArgs& args, SerialPort& ser);
    int TriggerAgRsp(const ParaArgs& args, SerialPort& ser);

    // The test program's run: reset the board through resetPort (skipped when
    // it is empty), open args.port as args.ser with the given factory, detect
    // once and close. Returns the reset's code, ComOpenFailErr when the port
    // cannot be set up, or the detection's result; resetFailed, when given,
    // tells whether a failure was the reset's.
    int BoardDetectTest(ParaArgs& args, const std::string& resetPort, const SharedDefs::PortFactory& factory,
                        bool* resetFailed = nullptr);

    // The window in arrival order, oldest byte first.
    Bytes PrmtWindow() const;

    std::string ModName;

    // Fixed patterns.
    const Bytes premble_partbytes{0x00, 0xD3, 0x02, 0x2B};
    const Bytes preamble_bytes{0x00, 0xD3, 0x02, 0x2B, 0x00, 0xD3, 0x02, 0x2B};
    // The first word of both answers.
    const Bytes rsp1bytes{0x00, 0xD3, 0x02, 0x2B};
    // The answer to a probe; its tenth byte stands for the probe's test byte.
    const Bytes rspbytes{0x00, 0xD3, 0x02, 0x2B, 0x06, 0x6F, 0x6B, 0x21, 0x01, 0x00};
    // The answer of a boot ROM that has entered its download protocol.
    const Bytes estabrspbytes{0x00, 0xD3, 0x02, 0x2B, 0x01, 0x04, 0x81, 0x00, 0x00, 0x00};
    // The chip's global-reset marker.
    const Bytes tmp_resetbytes{0x2B, 0x02, 0xD3, 0xEE};
    const DldInitTipsInfo tDldInitTipsInfo;

    // Work buffers of one run (cleared by Reset).
    Bytes recvbuf, recvone, splitone_1, recvtwo, comb_rpart;

    int syncschcnt = 0;

    // Ring window of the sliding search.
    static constexpr std::size_t prmt_bufsize = 10;
    static constexpr std::size_t prmt_searchsize = prmt_bufsize - 1;
    Bytes prmt_recvbuf = Bytes(prmt_bufsize, 0);
    std::size_t prmt_curpos = 0, prmt_headpos = 0, prmt_curlen = 0;

    int discard_n_pkt = 0;
    int testbyte_seq = 0;
    int globalresetcnt = 0;
    int flushIdleRspSucc = 0;
    int flushEstRspSucc = 0;

private:
    // Advances the test byte and returns the probe that carries it.
    Bytes NextProbe();
    // Reads every byte now waiting (nothing when none waits).
    Bytes ReadWaiting(SerialPort& ser);
    // Empties the ring window, as at the start of every preempt run.
    void ClearWindow();
    // Exactly the establishment answer, byte 3 not compared.
    bool IsEstablishAnswer(const Bytes& msg) const;

    SharedDefs::Clock& clock;
};

} // namespace RomProbe
