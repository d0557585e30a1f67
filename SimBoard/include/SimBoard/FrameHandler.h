#pragma once
// One protocol the board speaks in command frames. The board reads the frames
// and hands each to the handler that claims its id pair; adding a protocol is
// adding a handler (Board::AddHandler).
#include <cstdint>
#include <optional>
#include <string>

#include "SimBoard/FaultPlan.h"
#include "SimBoard/WireFrame.h"

namespace SimBoard {

class FrameHandler {
public:
    virtual ~FrameHandler() = default;
    // True for frames with this handler's id pair in the given framing.
    virtual bool Claims(const HostFrame& f) const = 0;
    // True for frames that no handler claims (damaged ids) but that this
    // handler should refuse in its own reply form.
    virtual bool Answers(const HostFrame& f) const { return Claims(f); }
    // The command's name in fault rules and the log.
    virtual std::string Name(const HostFrame& f) const { return CommandName(f.command); }
    // The encoded reply, or none to stay silent. `faults` holds the rules that
    // fired on this frame; the handler applies those that shape a reply's
    // content (grant, selid, ids), the board those that shape its delivery.
    virtual std::optional<Bytes> Handle(const HostFrame& f, const FaultHits& faults) = 0;
    // A refusal with `code`, in this protocol's reply form.
    virtual Bytes Nack(const HostFrame& f, std::uint32_t code) const = 0;
    // The board was reset: forget every exchange in progress.
    virtual void PowerCycle() {}
};

} // namespace SimBoard
