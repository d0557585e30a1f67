#pragma once
// A port object that forwards every call to a port the test keeps, so a test
// can hand a factory's caller a port and still look at it afterwards.
#include <memory>

#include "SharedDefs/SerialPort.h"

namespace RomProbeTest {

class ProxyPort final : public SharedDefs::SerialPort {
public:
    explicit ProxyPort(std::shared_ptr<SharedDefs::SerialPort> to) : to(std::move(to)) {}

    void SetPortName(const std::string& n) override { to->SetPortName(n); }
    std::string GetPortName() const override { return to->GetPortName(); }
    void SetBaudRate(int b) override { to->SetBaudRate(b); }
    int GetBaudRate() const override { return to->GetBaudRate(); }
    void SetTimeout(SharedDefs::Seconds t) override { to->SetTimeout(t); }
    SharedDefs::Seconds GetTimeout() const override { return to->GetTimeout(); }
    void SetDTR(bool a) override { to->SetDTR(a); }
    void SetRTS(bool a) override { to->SetRTS(a); }
    bool GetDTR() const override { return to->GetDTR(); }
    bool GetRTS() const override { return to->GetRTS(); }
    void Open() override { to->Open(); }
    void Close() override { to->Close(); }
    bool IsOpen() const override { return to->IsOpen(); }
    SharedDefs::Bytes Read(std::size_t n) override { return to->Read(n); }
    std::size_t Write(std::span<const std::uint8_t> d) override { return to->Write(d); }
    std::size_t InWaiting() override { return to->InWaiting(); }
    std::size_t OutWaiting() override { return to->OutWaiting(); }
    void FlushInput() override { to->FlushInput(); }
    void FlushOutput() override { to->FlushOutput(); }
    void Drain() override { to->Drain(); }

private:
    std::shared_ptr<SharedDefs::SerialPort> to;
};

} // namespace RomProbeTest
