// The simulated board's reading of whatever a host writes: any byte stream, in
// either framing, in pieces of any size, ends with nothing held back after a
// quiet gap. And a frame encoded as the tool should send it reads back whole.
#include "Require.h"
#include "SimBoard/Board.h"
#include "SimBoard/DownloadSession.h"

#include <cstddef>
#include <cstdint>
#include <span>

using Fuzz::Require;
using namespace SimBoard;

namespace {

struct NullLink : Link {
    void Send(std::span<const std::uint8_t>) override {}
    void Pause(std::chrono::milliseconds) override {}
};

void RoundTrip(Framing framing, std::span<const std::uint8_t> in) {
    static const std::uint8_t kCodes[] = {Cmd::GetVersion, Cmd::SelImage, Cmd::Verify, Cmd::DataHead, Cmd::Data,
                                          Cmd::Done,       Cmd::Disconnect, Cmd::AssMem, Cmd::WriteMem, Cmd::ReadMem};
    if (in.size() < 2) return;
    const std::uint8_t cmd = kCodes[in[0] % std::size(kCodes)];
    const Bytes wire = EncodeHostFrame(framing, cmd, in[1], in.subspan(2));
    FrameReader reader;
    reader.SetFraming(framing);
    reader.Feed(wire);
    auto item = reader.Next();
    Require(item && item->kind == ReaderItem::Kind::Frame && item->flaw == Flaw::None, "a good frame reads as one");
    Require(item->frame.command == cmd && item->frame.sequence == in[1], "header read back");
    Require(item->frame.data == Bytes(in.begin() + 2, in.end()), "data read back");
    Require(!reader.Pending(), "nothing left of a whole frame");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Framing framing = data[0] & 1 ? Framing::Agent : Framing::Rom;
    const std::size_t piece = 1 + data[1] % 64;
    std::span<const std::uint8_t> in(data + 2, size - 2);
    if (data[0] & 2) {
        RoundTrip(framing, in);
        return 0;
    }

    NullLink link;
    EventLog log; // in memory, gone with the input
    Memory memory;
    FaultPlan plan;
    Board board(link, log, memory, std::move(plan), framing);
    DownloadOptions options = DefaultDownloadOptions();
    options.grant = 64;
    board.AddHandler(std::make_unique<DownloadSession>(board, options));
    for (std::size_t at = 0; at < in.size(); at += piece) board.Receive(in.subspan(at, std::min(piece, in.size() - at)));
    board.QuietGap();
    Require(!board.Pending(), "a quiet gap leaves nothing held back");
    return 0;
}
