#pragma once
// Two starting points for the small port objects of tests, fuzz targets and
// benchmarks, so that each says only what makes it different:
//   StubPort       an always-open port with no device behind it: settings are
//                  kept or ignored, writes are swallowed, nothing is waiting;
//                  a subclass gives the peer's bytes (Read) and what it records.
//   ForwardingPort hands every call on to another port; a subclass steps in
//                  at the calls it watches, times or makes fail.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "SharedDefs/SerialPort.h"

namespace TestSupport {

class StubPort : public SharedDefs::SerialPort {
public:
    explicit StubPort(std::string name, SharedDefs::Seconds timeout = SharedDefs::Seconds(0))
        : timeout(timeout), name(std::move(name)) {}

    void SetPortName(const std::string&) override {}
    std::string GetPortName() const override { return name; }
    void SetBaudRate(int) override {}
    int GetBaudRate() const override { return 115200; }
    void SetTimeout(SharedDefs::Seconds t) override { timeout = t; }
    SharedDefs::Seconds GetTimeout() const override { return timeout; }
    void SetDTR(bool) override {}
    void SetRTS(bool) override {}
    bool GetDTR() const override { return false; }
    bool GetRTS() const override { return false; }
    void Open() override {}
    std::shared_ptr<SharedDefs::PortHold> Hold() override { return std::make_shared<SharedDefs::PortHold>(name); }
    void Close() override {}
    bool IsOpen() const override { return true; }
    std::size_t Write(std::span<const std::uint8_t> data) override { return data.size(); }
    std::size_t InWaiting() override { return 0; }
    std::size_t OutWaiting() override { return 0; }
    void FlushInput() override {}
    void FlushOutput() override {}
    void Drain() override {}

protected:
    SharedDefs::Seconds timeout{0};

private:
    std::string name;
};

class ForwardingPort : public SharedDefs::SerialPort {
public:
    void SetPortName(const std::string& n) override { Target().SetPortName(n); }
    std::string GetPortName() const override { return Target().GetPortName(); }
    void SetBaudRate(int baud) override { Target().SetBaudRate(baud); }
    int GetBaudRate() const override { return Target().GetBaudRate(); }
    void SetTimeout(SharedDefs::Seconds t) override { Target().SetTimeout(t); }
    SharedDefs::Seconds GetTimeout() const override { return Target().GetTimeout(); }
    void SetDTR(bool a) override { Target().SetDTR(a); }
    void SetRTS(bool a) override { Target().SetRTS(a); }
    bool GetDTR() const override { return Target().GetDTR(); }
    bool GetRTS() const override { return Target().GetRTS(); }
    void Open() override { Target().Open(); }
    std::shared_ptr<SharedDefs::PortHold> Hold() override { return Target().Hold(); }
    void Close() override { Target().Close(); }
    bool IsOpen() const override { return Target().IsOpen(); }
    std::vector<std::uint8_t> Read(std::size_t n) override { return Target().Read(n); }
    std::size_t Write(std::span<const std::uint8_t> d) override { return Target().Write(d); }
    std::size_t InWaiting() override { return Target().InWaiting(); }
    std::size_t OutWaiting() override { return Target().OutWaiting(); }
    void FlushInput() override { Target().FlushInput(); }
    void FlushOutput() override { Target().FlushOutput(); }
    void Drain() override { Target().Drain(); }

protected:
    // The port the calls go to; it outlives every call.
    virtual SharedDefs::SerialPort& Target() const = 0;
};

} // namespace TestSupport
