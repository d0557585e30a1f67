#pragma once
// The board's application firmware as far as the AT-command reset needs it:
// it listens at its own baud rate; the command text, once complete, is
// answered with the reply, and the board then restarts into its boot ROM.
//
// With a command text configured, bytes are matched against it as they come:
// the command is complete the moment it has arrived whole, and bytes that
// stop matching it are a violation ("wrong-at-command"). Without one,
// whatever arrives up to a quiet gap is the command.
#include <cstdint>
#include <span>

#include "SimBoard/EventLog.h"
#include "SimBoard/Link.h"
#include "SimBoard/WireFrame.h"

namespace SimBoard {

struct AtOptions {
    int baud = 0;  // the rate it listens at
    Bytes command; // expected text; empty: any text
    Bytes reply;   // sent back for a complete command
};

class AtCommand {
public:
    AtCommand(Link& link, EventLog& log, AtOptions options);

    int Baud() const { return options_.baud; }
    // True while what is held, followed by `bytes`, still begins the
    // command; always without a command text.
    bool Begins(std::span<const std::uint8_t> bytes) const;

    // Takes bytes from the line. True when a command completed and was
    // answered: the board is to restart.
    bool Receive(std::span<const std::uint8_t> bytes);
    // The line went quiet: the same, for a command without text.
    bool QuietGap();
    bool Pending() const { return !held_.empty(); }

private:
    void Answer(const Bytes& text);

    Link& link_;
    EventLog& log_;
    AtOptions options_;
    Bytes held_;
};

} // namespace SimBoard
