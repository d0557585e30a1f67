#pragma once
// The simulated board: takes the bytes the host writes, answers preamble
// words, hands command frames to the protocol handler that claims them, logs
// what it sees and applies the fault rules to its answers.
//
// Preamble words come in pairs (the host writes each word twice and reads one
// echo): the first word of a pair is answered, a second equal word right
// behind it is not.
//
// A hold fault stops the board at an answer: that answer, and every one the
// board gives before it is released, waits; input behind the held frame is
// kept unread. A test releases it once it has done what must happen inside
// the window, so the window never depends on time. An after fault parks one
// answer until later frames of the same command have arrived: the order of
// the answers is fixed, not left to delays.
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
    // A hold fault fired and the board has not been released: it reads no
    // input and sends nothing until Release.
    bool Holding() const { return holding_; }
    // Sends the held answers in order, then goes on with the input held back.
    // Nothing happens when the board does not hold.
    void Release();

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
    // Sends now, or queues behind a hold.
    void Send(Bytes bytes);
    // One more frame of this command arrived: parked answers whose count is
    // reached go out.
    void SendParkedDue(const std::string& name);
    // What the frame just handled asked for once its answer is out.
    void FinishFrame();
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
    bool holding_ = false;
    std::vector<Bytes> held_; // answers queued behind a hold, oldest first
    struct Parked {
        std::string command;
        unsigned framesLeft; // frames of the command still to arrive
        Bytes answer;
    };
    std::vector<Parked> parked_; // after faults, oldest first
};

} // namespace SimBoard
