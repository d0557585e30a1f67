// The simulated board's line front and assist line on whatever a host
// writes: pieces of any bytes at any of a few rates, with and without an AT
// command text; after a quiet gap nothing is held back.
#include "Require.h"
#include "SimBoard/AssistLine.h"
#include "SimBoard/DownloadSession.h"
#include "SimBoard/LineFront.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string text = "at+rst\r\n";
    const Bytes command = data[0] & 1 ? Bytes(text.begin(), text.end()) : Bytes{};
    const std::size_t piece = 1 + data[1] % 32;
    static const int kRates[] = {9600, 115200, 921600};

    NullLink link;
    EventLog log; // in memory, gone with the input
    Memory memory;
    Board board(link, log, memory, FaultPlan{}, data[0] & 2 ? Framing::Agent : Framing::Rom);
    board.AddHandler(std::make_unique<DownloadSession>(board, DefaultDownloadOptions()));
    LineFront front(board, log, {115200, data[0] & 4 ? std::optional<int>(921600) : std::nullopt},
                    AtCommand(link, log, {9600, command, {'O', 'K'}}));
    AssistLine assist(link, log, {'O', 'K'});

    // Each piece: a byte choosing the line and the rate, then up to `piece` bytes.
    for (std::size_t at = 2; at < size;) {
        const std::uint8_t sel = data[at++];
        const std::size_t n = std::min(piece, size - at);
        const std::span<const std::uint8_t> bytes(data + at, n);
        at += n;
        const int rate = kRates[(sel >> 1) % 3];
        if (sel & 1)
            assist.Receive(bytes, rate);
        else
            front.Receive(bytes, rate);
    }
    front.QuietGap();
    assist.QuietGap(115200);
    Require(!front.Pending(), "a quiet gap leaves nothing held back on the line");
    Require(!assist.Pending(), "a quiet gap leaves nothing held back on the assist line");
    return 0;
}
