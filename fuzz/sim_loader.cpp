// The simulated board's agent taking whatever the host writes: loader frames,
// download frames, sync words and noise. No input may make it throw or crash,
// and a quiet gap leaves nothing held back. The first byte picks a board with
// security fused on; the rest is a list of records, each led by a byte whose
// low two bits say what it is:
//   0  raw bytes: a 16-bit little-endian count, then the bytes as they go out;
//   1  a frame encoded as the tool sends it, so its checksum or CRC holds:
//      command, sequence, a 16-bit little-endian data length and the data.
//      Bit 2 of the lead picks boot ROM framing over agent framing; bits 3-4
//      the id pair: download (CD 32), loader (4C B3), or two bytes that follow;
//   2, 3  a quiet gap on the line.
// A record cut short by the end of the input takes what there is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Require.h"
#include "SimBoard/Board.h"
#include "SimBoard/DownloadSession.h"
#include "SimBoard/LoaderSession.h"

using Fuzz::Require;
using namespace SimBoard;

namespace {

struct NullLink : Link {
    void Send(std::span<const std::uint8_t>) override {}
    void Pause(std::chrono::milliseconds) override {}
};

// The input, read front to back; past its end every read gives zeros or nothing.
class Records {
public:
    explicit Records(std::span<const std::uint8_t> in) : in_(in) {}
    bool More() const { return !in_.empty(); }
    std::uint8_t Byte() {
        if (in_.empty()) return 0;
        const std::uint8_t b = in_.front();
        in_ = in_.subspan(1);
        return b;
    }
    std::uint16_t Count() {
        const std::uint8_t lo = Byte();
        return static_cast<std::uint16_t>(lo | Byte() << 8);
    }
    std::span<const std::uint8_t> Take(std::size_t n) {
        const auto out = in_.first(std::min(n, in_.size()));
        in_ = in_.subspan(out.size());
        return out;
    }

private:
    std::span<const std::uint8_t> in_;
};

Bytes Frame(std::uint8_t lead, Records& records) {
    const Framing framing = lead & 4 ? Framing::Rom : Framing::Agent;
    std::uint8_t cid = kCid, ncid = kNcid;
    switch ((lead >> 3) & 3) {
    case 0: break;
    case 1:
        cid = kLoaderCid;
        ncid = kLoaderNcid;
        break;
    default:
        cid = records.Byte();
        ncid = records.Byte();
    }
    const std::uint8_t command = records.Byte();
    const std::uint8_t sequence = records.Byte();
    const auto data = records.Take(records.Count());
    return EncodeHostFrame(framing, command, sequence, data, cid, ncid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    NullLink link;
    EventLog log; // in memory, gone with the input
    Memory memory;
    Board board(link, log, memory, FaultPlan{}, Framing::Agent);
    board.AddHandler(std::make_unique<DownloadSession>(board, DefaultDownloadOptions()));
    LoaderOptions options = DefaultLoaderOptions();
    options.secure = data[0] & 1;
    board.AddHandler(std::make_unique<LoaderSession>(board, options));

    Records records(std::span<const std::uint8_t>(data + 1, size - 1));
    while (records.More()) {
        const std::uint8_t lead = records.Byte();
        switch (lead & 3) {
        case 0: board.Receive(records.Take(records.Count())); break;
        case 1: board.Receive(Frame(lead, records)); break;
        default:
            board.QuietGap();
            Require(!board.Pending(), "a quiet gap leaves nothing held back");
        }
    }
    board.QuietGap();
    Require(!board.Pending(), "a quiet gap leaves nothing held back");
    return 0;
}
