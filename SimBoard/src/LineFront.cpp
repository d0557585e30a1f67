/*
 * Stands in front of the board and decides where received bytes go: to the optional AT command
 * handler, to nowhere with a wrong-baud violation, or to the board. The board hears only at its
 * expected rate, which is the agent rate in agent framing when one is set and the ROM rate
 * otherwise; with no expected rate, any rate is accepted.
 */
#include "SimBoard/LineFront.h"

namespace SimBoard {

LineFront::LineFront(Board& board, EventLog& log, LineRates rates, std::optional<AtCommand> at)
    : board_(board), log_(log), rates_(rates), at_(std::move(at)) {}

std::optional<int> LineFront::ExpectedRate() const {
    if (board_.CurrentFraming() == Framing::Agent && rates_.agent) return rates_.agent;
    return rates_.rom;
}

void LineFront::Receive(std::span<const std::uint8_t> bytes, int hostBaud) {
    const std::optional<int> expected = ExpectedRate();
    const bool boardDeaf = expected && *expected != hostBaud;
    // The AT handler takes bytes sent at its own baud when the board cannot hear them or when they
    // begin an AT command, and the board power-cycles when the handler reports completion.
    if (at_ && hostBaud == at_->Baud() && (boardDeaf || at_->Begins(bytes))) {
        if (at_->Receive(bytes)) board_.PowerCycle();
        return;
    }
    if (boardDeaf) {
        log_.Violation("wrong-baud", {{"framing", FramingName(board_.CurrentFraming())},
                                      {"expected", *expected},
                                      {"baud", hostBaud},
                                      {"length", bytes.size()}});
        return;
    }
    board_.Receive(bytes);
}

void LineFront::QuietGap() {
    // A quiet gap can complete an AT command too, and the board still gets its own quiet gap
    // afterwards.
    if (at_ && at_->QuietGap()) board_.PowerCycle();
    board_.QuietGap();
}

} // namespace SimBoard
