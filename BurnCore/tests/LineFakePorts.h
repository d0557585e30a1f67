#pragma once
// Port objects for a line under test: the line's factory hands out, in the
// order the line asks for them, ports that forward to scripted ports the test
// keeps (so their records outlive the line's objects), each optionally made
// to fail at one step.
//
//   FakePorts fakes;
//   fakes.Next([](ScriptedPort& p) { p.ExpectWrite(...); });  // 1st port made
//   fakes.Next({}, PortFault::Open);                          // 2nd fails to open
//   FlashOperation line("Thread0", fakes.Env());
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SharedDefs/SerialPort.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/ScriptedPort.h"
#include "line/LineEnv.h"

namespace BurnCoreTest {

using TestSupport::ScriptedPort;

// Where a port fails: a port error (SerialPortError) or, for OpenOther, some
// other error.
enum class PortFault { None, Open, OpenOther, Write, InWaiting, Close };

class KeptPort final : public SharedDefs::SerialPort {
public:
    KeptPort(std::shared_ptr<ScriptedPort> port, PortFault fault) : p(std::move(port)), fault(fault) {}

    void SetPortName(const std::string& name) override { p->SetPortName(name); }
    std::string GetPortName() const override { return p->GetPortName(); }
    void SetBaudRate(int baud) override { p->SetBaudRate(baud); }
    int GetBaudRate() const override { return p->GetBaudRate(); }
    void SetTimeout(SharedDefs::Seconds t) override { p->SetTimeout(t); }
    SharedDefs::Seconds GetTimeout() const override { return p->GetTimeout(); }
    void SetDTR(bool a) override { p->SetDTR(a); }
    void SetRTS(bool a) override { p->SetRTS(a); }
    bool GetDTR() const override { return p->GetDTR(); }
    bool GetRTS() const override { return p->GetRTS(); }
    void Open() override {
        Fail(PortFault::Open, "could not open port " + p->GetPortName() + ": No such file or directory");
        if (fault == PortFault::OpenOther) throw std::runtime_error("open refused");
        p->Open();
    }
    void Close() override {
        Fail(PortFault::Close, "close failed on " + p->GetPortName());
        p->Close();
    }
    bool IsOpen() const override { return p->IsOpen(); }
    SharedDefs::Bytes Read(std::size_t n) override { return p->Read(n); }
    std::size_t Write(std::span<const std::uint8_t> data) override {
        Fail(PortFault::Write, "write failed on " + p->GetPortName());
        return p->Write(data);
    }
    std::size_t InWaiting() override {
        Fail(PortFault::InWaiting, "read failed on " + p->GetPortName());
        return p->InWaiting();
    }
    std::size_t OutWaiting() override { return p->OutWaiting(); }
    void FlushInput() override { p->FlushInput(); }
    void FlushOutput() override { p->FlushOutput(); }
    void Drain() override { p->Drain(); }

private:
    void Fail(PortFault at, const std::string& text) const {
        if (fault == at) throw SharedDefs::SerialPortError(text, 5);
    }

    std::shared_ptr<ScriptedPort> p;
    PortFault fault;
};

class FakePorts {
public:
    using Script = std::function<void(ScriptedPort&)>;

    // The next port the line makes plays this script and fails at `fault`.
    FakePorts& Next(Script script = {}, PortFault fault = PortFault::None) {
        plan.push_back({std::move(script), fault});
        return *this;
    }

    // The ports made so far, in order.
    ScriptedPort& Made(std::size_t i) { return *made.at(i); }
    std::size_t MadeCount() const { return made.size(); }

    BurnCore::LineEnv Env() {
        BurnCore::LineEnv env;
        env.clock = &clock;
        env.factory = [this](const std::string& name, int baud, SharedDefs::Seconds timeout, SharedDefs::Clock& c) {
            auto port = std::make_shared<ScriptedPort>(c, name, baud, timeout);
            PortFault fault = PortFault::None;
            if (!plan.empty()) {
                if (plan.front().script) plan.front().script(*port);
                fault = plan.front().fault;
                plan.pop_front();
            }
            made.push_back(port);
            return std::unique_ptr<SharedDefs::SerialPort>(std::make_unique<KeptPort>(port, fault));
        };
        return env;
    }

    TestSupport::ManualClock clock;

private:
    struct Planned {
        Script script;
        PortFault fault;
    };
    std::deque<Planned> plan;
    std::vector<std::shared_ptr<ScriptedPort>> made;
};

} // namespace BurnCoreTest
