// The engine's construction, its reset and the pattern read routines.
#include "RomProbe/RomProbeCls.h"

#include <algorithm>
#include <utility>

namespace RomProbe {

namespace {

// True when the last tail.size() bytes of buf equal tail. An empty tail always matches, so callers
// must skip the test for an empty pattern.
bool EndsWith(const Bytes& buf, const Bytes& tail) {
    return buf.size() >= tail.size() && std::equal(tail.begin(), tail.end(), buf.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

} // namespace

// The clock is held by reference and must outlive the engine. All waiting and deadlines go through
// it, which lets tests drive time by hand.
RomProbeCls::RomProbeCls(std::string name, SharedDefs::Clock& clock) : ModName(std::move(name)), clock(clock) {}

// Only per-run state is cleared. The preempt window (prmt_recvbuf and its positions), syncschcnt
// and discard_n_pkt keep their values.
void RomProbeCls::Reset() {
    recvbuf.clear();
    recvone.clear();
    recvtwo.clear();
    splitone_1.clear();
    comb_rpart.clear();
    globalresetcnt = 0;
    flushIdleRspSucc = 0;
    flushEstRspSucc = 0;
    testbyte_seq = 0;
}

// Returns 1 when recvbuf ends with terminator, 2 when it ends with mux_terminator, and 0
// otherwise. It reads one byte at a time, so nothing after a match is consumed.
int RomProbeCls::ReadUntilMuxStrRetType(SerialPort& ser, const Bytes& terminator, const Bytes& mux_terminator,
                                        std::optional<std::size_t> size) {
    std::size_t rcv_size = 0;
    // One deadline of one port timeout covers the whole call, on top of each read's own timeout.
    const SharedDefs::Seconds deadline = clock.Now() + ser.GetTimeout();
    for (;;) {
        const Bytes c = ser.Read(1);
        // An empty read means the port timed out; recvbuf keeps what was read.
        if (c.empty()) return 0;
        recvbuf.push_back(c[0]);
        ++rcv_size;
        // The tail of everything since the last Reset is compared, so a
        // pattern begun in an earlier call of the run still matches.
        if (EndsWith(recvbuf, terminator)) return 1;
        if (!mux_terminator.empty() && EndsWith(recvbuf, mux_terminator)) return 2;
        // size counts only the bytes read in this call, not what was already in recvbuf.
        if (size && rcv_size >= *size) return 0;
        // The test is strictly greater and runs after each byte, so one byte past the deadline can
        // still be stored and matched.
        if (clock.Now() > deadline) return 0;
    }
}

int RomProbeCls::ReadUntilOneStr(SerialPort& ser, const Bytes& terminator, std::optional<std::size_t> size) {
    // The empty second pattern is never compared, so only a terminator match gives 1.
    return ReadUntilMuxStrRetType(ser, terminator, {}, size) == 1 ? 1 : 0;
}

// Needs at least seven preamble bytes. The probe's last byte is the advanced testbyte_seq, which
// stays stored so later answers can be checked against it.
Bytes RomProbeCls::NextProbe() {
    testbyte_seq = NextTestByte(testbyte_seq);
    Bytes probe(preamble_bytes.begin(), preamble_bytes.begin() + 7);
    probe.push_back(static_cast<std::uint8_t>(testbyte_seq));
    return probe;
}

// The lengths must be equal and every byte except index 3 must match; index 3 may hold any value.
bool RomProbeCls::IsEstablishAnswer(const Bytes& msg) const {
    return msg.size() == estabrspbytes.size() && std::equal(msg.begin(), msg.begin() + 3, estabrspbytes.begin()) &&
           std::equal(msg.begin() + 4, msg.end(), estabrspbytes.begin() + 4);
}

// Returns only bytes already waiting; when none wait, no read is made.
Bytes RomProbeCls::ReadWaiting(SerialPort& ser) {
    const std::size_t n = ser.InWaiting();
    return n ? ser.Read(n) : Bytes{};
}

} // namespace RomProbe
