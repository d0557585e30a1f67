#pragma once
// A port whose far end sends a pattern over and over, one byte per byteTime
// on the clock, and swallows whatever is written: a peer that talks
// steadily and never answers.
#include <cmath>

#include "TestSupport/PortBases.h"

namespace RomProbeTest {

class StreamPort final : public TestSupport::StubPort {
public:
    using Bytes = SharedDefs::Bytes;
    using Seconds = SharedDefs::Seconds;

    StreamPort(SharedDefs::Clock& clock, Bytes pattern, Seconds byteTime)
        : StubPort("stream"), clock(clock), pattern(std::move(pattern)), byteTime(byteTime), start(clock.Now()) {}

    // Each byte is due one byteTime after the one before.
    Bytes Read(std::size_t n) override {
        Bytes out;
        while (out.size() < n) {
            const Seconds due = start + byteTime * static_cast<double>(sent + 1);
            if (due > clock.Now()) clock.SleepFor(due - clock.Now());
            out.push_back(pattern[sent++ % pattern.size()]);
        }
        return out;
    }
    // The next byte is always on its way.
    std::size_t InWaiting() override { return 1; }

private:
    SharedDefs::Clock& clock;
    Bytes pattern;
    Seconds byteTime;
    Seconds start;
    std::size_t sent = 0;
};

} // namespace RomProbeTest
