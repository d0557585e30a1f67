#pragma once
// A serial port that hands out the fuzz input as the peer's bytes: every
// read takes what it asks for, as far as the input goes, and counts as
// having waited its timeout. Writes are swallowed. The input stands for what
// arrives after each send, so discarding input drops nothing: an exchange
// that flushes before every attempt reads its retries' replies from the
// bytes that follow. With it the protocol records read replies exactly as
// from a real port, without a port. Given a clock, a read the input cannot
// fill waits its whole timeout on it, as on a real port, so that code
// bounded by time ends when the peer has nothing more to say.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "SharedDefs/Clock.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/PortBases.h"

namespace Fuzz {

// Time that moves only by sleeps: pauses cost nothing.
class StillClock final : public SharedDefs::Clock {
public:
    SharedDefs::Seconds Now() const override { return now; }
    void SleepFor(SharedDefs::Seconds d) override {
        if (d.count() > 0) now += d;
    }

private:
    SharedDefs::Seconds now{0};
};

class BufferPort : public TestSupport::StubPort {
public:
    explicit BufferPort(std::span<const std::uint8_t> input, SharedDefs::Clock* clock = nullptr)
        : StubPort("fuzz", SharedDefs::Seconds(1)), input(input), clock(clock) {}

    // Bytes handed out so far.
    std::size_t Consumed() const { return pos; }

    std::vector<std::uint8_t> Read(std::size_t n) override {
        const std::size_t take = std::min(n, input.size() - pos);
        std::vector<std::uint8_t> out(input.begin() + pos, input.begin() + pos + take);
        pos += take;
        if (clock && take < n) clock->SleepFor(timeout);
        return out;
    }
    std::size_t InWaiting() override { return input.size() - pos; }

private:
    std::span<const std::uint8_t> input;
    std::size_t pos = 0;
    SharedDefs::Clock* clock;
};

} // namespace Fuzz
