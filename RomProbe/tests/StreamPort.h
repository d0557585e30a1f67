#pragma once
// A port whose far end sends a pattern over and over, one byte per byteTime
// on the clock, and swallows whatever is written: a peer that talks
// steadily and never answers.
#include <cmath>

#include "SharedDefs/SerialPort.h"

namespace RomProbeTest {

class StreamPort final : public SharedDefs::SerialPort {
public:
    using Bytes = SharedDefs::Bytes;
    using Seconds = SharedDefs::Seconds;

    StreamPort(SharedDefs::Clock& clock, Bytes pattern, Seconds byteTime)
        : clock(clock), pattern(std::move(pattern)), byteTime(byteTime), start(clock.Now()) {}

    void SetPortName(const std::string&) override {}
    std::string GetPortName() const override { return "stream"; }
    void SetBaudRate(int) override {}
    int GetBaudRate() const override { return 115200; }
    void SetTimeout(Seconds t) override { timeout = t; }
    Seconds GetTimeout() const override { return timeout; }
    void SetDTR(bool) override {}
    void SetRTS(bool) override {}
    bool GetDTR() const override { return false; }
    bool GetRTS() const override { return false; }
    void Open() override {}
    void Close() override {}
    bool IsOpen() const override { return true; }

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
    std::size_t Write(std::span<const std::uint8_t> data) override { return data.size(); }
    // The next byte is always on its way.
    std::size_t InWaiting() override { return 1; }
    std::size_t OutWaiting() override { return 0; }
    void FlushInput() override {}
    void FlushOutput() override {}
    void Drain() override {}

private:
    SharedDefs::Clock& clock;
    Bytes pattern;
    Seconds byteTime;
    Seconds start;
    Seconds timeout{0};
    std::size_t sent = 0;
};

} // namespace RomProbeTest
