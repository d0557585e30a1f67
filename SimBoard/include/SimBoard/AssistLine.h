#pragma once
// The board's second serial line, the assist port: the firmware takes one
// command a line (up to a line feed, or up to a quiet gap), logs it as an
// "assist" event with the rate it came at, and answers the configured reply.
#include <cstdint>
#include <span>

#include "SimBoard/EventLog.h"
#include "SimBoard/Link.h"
#include "SimBoard/WireFrame.h"

namespace SimBoard {

class AssistLine {
public:
    AssistLine(Link& link, EventLog& log, Bytes reply);

    void Receive(std::span<const std::uint8_t> bytes, int hostBaud);
    void QuietGap(int hostBaud);
    bool Pending() const { return !held_.empty(); }

private:
    void Answer(Bytes command, int hostBaud);

    Link& link_;
    EventLog& log_;
    Bytes reply_;
    Bytes held_;
};

} // namespace SimBoard
