#pragma once
// The simulated board: takes the bytes the host writes, answers preamble
// words, hands command frames to the protocol handler that claims them, logs
// what it sees and applies the fault rules to its answers.
//
// Preamble words come in pairs (the host writes each word twice and reads one
// echo): the first word of a pair is answered, a second equal word right
// behind it is not.
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "SimBoard/EventLog.h"
#include "SimBoard/FaultPlan.h"
#include "SimBoard/FrameHandler.h"
#include "SimBoard/FrameReader.h"
#include "SimBoard/Link.h"
#include "SimBoard/Memory.h"
#include "SimBoard/RomDetect.h"

namespace SimBoard {

class Board {
public:
    Board(Link& link, EventLog& log, Memory& memory, FaultPlan faults, Framing start = Framing::Rom);

    void AddHandler(std::unique_ptr<FrameHandler> handler);

    // Bytes from the host.
    void Receive(std::span<const std::uint8_t> bytes);
    // The line has been quiet for a while: a partial frame is given up.
    void QuietGap();
    // Bytes held back waiting for the rest of a frame.
    bool Pending() const { return reader_.Pending() || (detect_ && detect_->Pending()); }

    // Boot ROM start-up and detection answers (RomDetect.h); off unless
    // enabled. Enabling powers the boot ROM up.
    void EnableDetect(DetectOptions options);
    // When the board wants to be woken without input, and the wake-up itself.
    std::optional<RomDetect::Clock::time_point> WakeAt() const;
    void Tick();

    // Reset: back to the boot ROM, every exchange forgotten; memory is kept.
    void PowerCycle();
    // A vanish fault fired: the board is to close its side and leave.
    bool Gone() const { return gone_; }

    Framing CurrentFraming() const { return reader_.GetFraming(); }
    // Speak `f` from the frame after the one being handled.
    void SwitchFramingAfterReply(Framing f) { pendingFraming_ = f; }
    // Power-cycle once the reply to the frame being handled is out.
    void PowerCycleAfterReply() { pendingReset_ = true; }

    EventLog& Log() { return log_; }
    Memory& Mem() { return memory_; }

private:
    void Feed(std::span<const std::uint8_t> bytes);
    void Process(ReaderItem item);
    void OnPreamble(const ReaderItem& item);
    void OnFrame(const ReaderItem& item);
    // Sends the reply as the fault rules shape it; none stays silent.
    void Deliver(std::optional<Bytes> reply, const FaultHits& hits, const std::string& name);
    FrameHandler* HandlerFor(const HostFrame& f) const;
    FrameHandler* RefuserFor(const HostFrame& f) const;

    Link& link_;
    EventLog& log_;
    Memory& memory_;
    FaultPlan faults_;
    FrameReader reader_;
    std::vector<std::unique_ptr<FrameHandler>> handlers_;
    std::optional<Framing> pendingFraming_;
    std::unique_ptr<RomDetect> detect_;
    bool pendingReset_ = false;
    bool pairOpen_ = false;
    bool gone_ = false;
};

} // namespace SimBoard
