#include "SharedDefs/UserBreak.h"

#include <string.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "StopWait.h"

namespace SharedDefs {

namespace {

// Requests so far. A signal handler writes it, so it must be lock-free.
std::atomic<std::uint32_t> gRequests{0};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

// The signal of the first request; -1 once a request without one came first.
std::atomic<int> gFirstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// How long a break path (the disconnect a download sends) may still wait on
// the board after its thread took the stop: a board that answers does so
// within it, a silent one costs no more.
constexpr Seconds kBreakGrace{0.2};

// The count this thread has seen; a new thread starts with what was asked
// before it first looked.
std::uint32_t& Seen() {
    thread_local std::uint32_t seen = gRequests.load();
    return seen;
}

// When this thread last took a stop (steady time); none since its reset.
std::optional<Seconds>& TakenAt() {
    thread_local std::optional<Seconds> taken;
    return taken;
}

// The count of requests when this thread's command began (its outermost
// BreakScope); none outside a command.
std::optional<std::uint32_t>& CommandStart() {
    thread_local std::optional<std::uint32_t> start;
    return start;
}

Seconds SteadyNow() { return std::chrono::steady_clock::now().time_since_epoch(); }

// A request; first is kept as gFirstSignal when no request came before it.
void Request(int first) noexcept {
    int none = 0;
    gFirstSignal.compare_exchange_strong(none, first);
    gRequests.fetch_add(1);
}

} // namespace

void RequestUserBreak() noexcept { Request(-1); }

void RequestUserBreak(int signal) noexcept { Request(signal); }

int StopSignal() noexcept {
    const int first = gFirstSignal.load();
    return first > 0 ? first : 0;
}

std::string BreakCause() {
    const int signal = StopSignal();
    const char* abbrev = signal ? ::sigabbrev_np(signal) : nullptr;
    return abbrev ? std::string("SIG") + abbrev : "the operator's break";
}

BreakScope::BreakScope() noexcept : outermost_(!CommandStart()) {
    if (!outermost_) return;
    CommandStart() = gRequests.load();
    ResetUserBreak();
}

BreakScope::~BreakScope() {
    if (!outermost_) return;
    CommandStart().reset();
    // The stop the command took was its own: what the thread does after it
    // (a host's next call outside any command, a read) is not stopped by it.
    TakenAt().reset();
}

void ResetUserBreak() noexcept {
    const std::optional<std::uint32_t>& start = CommandStart();
    Seen() = start ? *start : gRequests.load();
    TakenAt().reset();
}

bool TakeUserBreak() noexcept {
    const std::uint32_t now = gRequests.load();
    std::uint32_t& seen = Seen();
    if (now == seen) return false;
    seen = now;
    TakenAt() = SteadyNow();
    return true;
}

void CheckUserBreak() {
    if (TakeUserBreak()) throw UserBreak();
}

bool UserBreakTaken() noexcept { return TakenAt().has_value(); }

bool CommandStopped() noexcept { return TakeUserBreak() || UserBreakTaken(); }

namespace detail {

void EndWaitAtStop() {
    CheckUserBreak();
    const std::optional<Seconds>& taken = TakenAt();
    if (taken && SteadyNow() - *taken >= kBreakGrace) throw UserBreak();
}

} // namespace detail

} // namespace SharedDefs
