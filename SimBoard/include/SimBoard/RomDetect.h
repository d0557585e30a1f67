#pragma once
// The boot ROM before its download protocol, for boards started with
// detection on. After every power-up it boots for a while, deaf to the line,
// then prints its power-up banner. It answers each probe (the first seven
// bytes of a boot ROM preamble pair, ended by a test byte instead of 2B) with
// its probe answer, whose last byte is that test byte. Once it has answered a
// probe it has entered its download protocol: from then on a preamble pair
// draws the establishment answer rather than the bare echo.
//
// It sits in front of the frame reader while the board speaks boot ROM
// framing: probes are taken out of the host's bytes, the rest pass on.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "SimBoard/EventLog.h"
#include "SimBoard/Link.h"
#include "SimBoard/WireFrame.h"

namespace SimBoard {

struct DetectOptions {
    using Clock = std::chrono::steady_clock;
    // Deaf time after a power-up, before the banner.
    std::chrono::milliseconds boot{0};
    // Time source; tests give their own.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

class RomDetect {
public:
    using Clock = DetectOptions::Clock;
    // Bytes that are no probe go to pass; probe answers to answer, which
    // applies the fault rules counted under "probe".
    using PassFn = std::function<void(std::span<const std::uint8_t>)>;
    using AnswerFn = std::function<void(Bytes reply, const std::string& name)>;

    RomDetect(Link& link, EventLog& log, DetectOptions options);

    // Starts the boot: input is lost until it ends, then the banner goes out.
    void PowerUp();
    // When the banner falls due, while it does.
    std::optional<Clock::time_point> WakeAt() const;
    // Sends the banner once it is due.
    void Tick();

    void Receive(std::span<const std::uint8_t> bytes, const PassFn& pass, const AnswerFn& answer);
    // Bytes held as the start of a probe; the line went quiet, so they are no probe.
    Bytes TakeHeld();
    bool Pending() const { return !held_.empty(); }

    bool Established() const { return established_; }

private:
    Link& link_;
    EventLog& log_;
    DetectOptions options_;
    Clock::time_point bootEnd_{};
    bool bannerDue_ = false;
    bool established_ = false;
    Bytes held_;
};

// The banner as the boot ROM prints it: head, four version bytes, tail.
Bytes DetectBanner();

} // namespace SimBoard
