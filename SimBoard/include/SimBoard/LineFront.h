#pragma once
// What stands between the line and the board: the baud rate check and the
// AT-command listener. Each piece of input comes with the rate the host had
// set when it was sent.
//
// The board speaks the boot ROM's rate in boot ROM framing and the agent's in
// agent framing; bytes the host sends at another rate cannot be read by a
// real board: they are dropped as a "wrong-baud" violation. Without rates
// configured any rate goes. Bytes at the AT rate go to the AT listener when
// the board does not listen at that rate itself, or while they begin the AT
// command; a complete command power-cycles the board.
#include <cstdint>
#include <optional>
#include <span>

#include "SimBoard/AtCommand.h"
#include "SimBoard/Board.h"
#include "SimBoard/EventLog.h"

namespace SimBoard {

struct LineRates {
    std::optional<int> rom;   // the boot ROM's rate
    std::optional<int> agent; // the agent's; the boot ROM's when not given
};

class LineFront {
public:
    LineFront(Board& board, EventLog& log, LineRates rates, std::optional<AtCommand> at = std::nullopt);

    void Receive(std::span<const std::uint8_t> bytes, int hostBaud);
    void QuietGap();
    bool Pending() const { return board_.Pending() || (at_ && at_->Pending()); }

    // The rate the board listens at now; none when any goes.
    std::optional<int> ExpectedRate() const;

private:
    Board& board_;
    EventLog& log_;
    LineRates rates_;
    std::optional<AtCommand> at_;
};

} // namespace SimBoard
