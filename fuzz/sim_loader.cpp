// The simulated board's agent taking whatever the host writes: loader frames,
// download frames, sync words and noise. No input may make it throw or crash;
// the first byte picks a board with security fused on, and the line goes
// quiet after every 0x00 0x00 0x00 0x00 run and at the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "SimBoard/Board.h"
#include "SimBoard/DownloadSession.h"
#include "SimBoard/LoaderSession.h"

namespace {

struct NullLink : SimBoard::Link {
    void Send(std::span<const std::uint8_t>) override {}
    void Pause(std::chrono::milliseconds) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    NullLink link;
    SimBoard::EventLog log;
    SimBoard::Memory memory;
    SimBoard::Board board(link, log, memory, SimBoard::FaultPlan{}, SimBoard::Framing::Agent);
    board.AddHandler(std::make_unique<SimBoard::DownloadSession>(board, SimBoard::DefaultDownloadOptions()));
    SimBoard::LoaderOptions options = SimBoard::DefaultLoaderOptions();
    options.secure = data[0] & 1;
    board.AddHandler(std::make_unique<SimBoard::LoaderSession>(board, options));

    const std::span<const std::uint8_t> in(data + 1, size - 1);
    constexpr std::uint8_t kGap[4] = {0, 0, 0, 0};
    auto at = in.begin();
    while (at != in.end()) {
        const auto gap = std::search(at, in.end(), std::begin(kGap), std::end(kGap));
        const auto end = gap == in.end() ? gap : gap + 4;
        board.Receive(std::span<const std::uint8_t>(at, end));
        board.QuietGap();
        at = end;
    }
    return 0;
}
