#include "SimBoard/RomDetect.h"

#include <algorithm>

namespace SimBoard {

namespace {

// A probe: these seven bytes, then a test byte other than the last byte of a
// preamble word.
constexpr std::uint8_t kProbeHead[7] = {0x00, 0xD3, 0x02, 0x2B, 0x00, 0xD3, 0x02};
constexpr std::size_t kProbeLen = 8;
// The answer before its test byte: the preamble word, then 06 "ok!" 01.
constexpr std::uint8_t kProbeAnswer[9] = {0x00, 0xD3, 0x02, 0x2B, 0x06, 0x6F, 0x6B, 0x21, 0x01};

bool StartsProbe(const Bytes& b) {
    const std::size_t n = std::min(b.size(), sizeof kProbeHead);
    return std::equal(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), kProbeHead);
}

} // namespace

Bytes DetectBanner() {
    // Head, version word 0x10009 (little-endian), tail: one piece, so that no
    // vector grows past a size the optimiser took for fixed.
    static constexpr char banner[] = "^boot.rom\x01'v"
                                     "\x09\x00\x01\x00"
                                     "'!\\n";
    return Bytes(banner, banner + sizeof banner - 1);
}

RomDetect::RomDetect(Link& link, EventLog& log, DetectOptions options)
    : link_(link), log_(log), options_(std::move(options)) {}

void RomDetect::PowerUp() {
    bootEnd_ = options_.now() + options_.boot;
    bannerDue_ = true;
    established_ = false;
    held_.clear();
}

std::optional<RomDetect::Clock::time_point> RomDetect::WakeAt() const {
    if (!bannerDue_) return std::nullopt;
    return bootEnd_;
}

void RomDetect::Tick() {
    if (!bannerDue_ || options_.now() < bootEnd_) return;
    bannerDue_ = false;
    // Logged once the bytes are on the line: a host that waits for this event
    // and then flushes its input must not see the banner arrive later.
    link_.Send(DetectBanner());
    log_.Write({{"event", "banner"}});
}

void RomDetect::Receive(std::span<const std::uint8_t> bytes, const PassFn& pass, const AnswerFn& answer) {
    if (bannerDue_) {
        if (options_.now() < bootEnd_) {
            log_.Write({{"event", "lost"}, {"length", bytes.size()}});
            return;
        }
        Tick();
    }
    for (std::uint8_t b : bytes) {
        held_.push_back(b);
        // Bytes that can no longer begin a probe pass on, oldest first.
        std::size_t drop = 0;
        while (drop < held_.size() && !StartsProbe(Bytes(held_.begin() + static_cast<std::ptrdiff_t>(drop), held_.end())))
            ++drop;
        if (drop > 0) {
            pass(std::span<const std::uint8_t>(held_.data(), drop));
            held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(drop));
        }
        if (held_.size() < kProbeLen) continue;
        const std::uint8_t test = held_.back();
        if (test == kRomPreamble[3]) { // a preamble pair, not a probe
            pass(held_);
            held_.clear();
            continue;
        }
        held_.clear();
        established_ = true;
        log_.Write({{"event", "probe"}, {"test", test}});
        Bytes reply(std::begin(kProbeAnswer), std::end(kProbeAnswer));
        reply.push_back(test);
        answer(std::move(reply), "probe");
    }
}

Bytes RomDetect::TakeHeld() {
    Bytes out;
    out.swap(held_);
    return out;
}

} // namespace SimBoard
