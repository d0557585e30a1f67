#pragma once
// A line for tests: a FlashOperation whose port objects come from a factory
// the test controls (scripted fake ports on a manual clock, or real ports to
// the simulated board), with a parameter record for one configured line.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Journal/LogMgr.h"
#include "SetupArgs/LineConfig.h"
#include "SharedDefs/ParaArgs.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/PortBases.h"
#include "TestSupport/ScriptedPort.h"
#include "line/FlashOperation.h"

namespace LineTest {

inline constexpr char kLineName[] = "Thread0";

// A line class as the production line makes one: its hooks count their
// calls and take a lock of the test's.
class TestLine : public BurnCore::FlashOperation {
public:
    explicit TestLine(BurnCore::LineEnv env, std::int64_t detect = 0)
        : FlashOperation(Registered(kLineName), std::move(env)), detect(detect) {}

    void ImageLock() override {
        imageLock.lock();
        ++locks;
    }
    void ImageUnLock() override { imageLock.unlock(); }
    std::int64_t GetDetectPara() override { return detect; }
    std::int64_t GetLineId() const override { return 0; }

    std::int64_t detect;
    std::mutex imageLock;
    int locks = 0;

private:
    static std::string Registered(const std::string& name) {
        Journal::LogMgr::Instance().AddMod(name);
        return name;
    }
};

// Where a kept port fails: a port error (SerialPortError) or, for OpenOther,
// some other error.
enum class PortFault { None, Open, OpenOther, Write, InWaiting, Close };

// A port object handed to the line that forwards to a scripted port the
// test keeps, so that a port the line has let go can still be inspected; it
// may be made to fail at one step.
class KeptPort final : public TestSupport::ForwardingPort {
public:
    explicit KeptPort(std::shared_ptr<TestSupport::ScriptedPort> p, PortFault fault = PortFault::None)
        : p(std::move(p)), fault(fault) {}
    void Open() override {
        Fail(PortFault::Open, "could not open port " + p->GetPortName() + ": No such file or directory");
        if (fault == PortFault::OpenOther) throw std::runtime_error("open refused");
        p->Open();
    }
    void Close() override {
        Fail(PortFault::Close, "close failed on " + p->GetPortName());
        p->Close();
    }
    std::size_t Write(std::span<const std::uint8_t> d) override {
        Fail(PortFault::Write, "write failed on " + p->GetPortName());
        return p->Write(d);
    }
    std::size_t InWaiting() override {
        Fail(PortFault::InWaiting, "read failed on " + p->GetPortName());
        return p->InWaiting();
    }

private:
    SharedDefs::SerialPort& Target() const override { return *p; }
    void Fail(PortFault at, const std::string& text) const {
        if (fault == at) throw SharedDefs::SerialPortError(text, 5);
    }

    std::shared_ptr<TestSupport::ScriptedPort> p;
    PortFault fault;
};

// Scripted fake ports, one per port object the line makes, kept for the
// test to read their recorded pin, open and close events. A port the line
// writes to as soon as it makes it gets its script beforehand: Next plans the
// ports to come, in the order the line makes them.
struct FakePorts {
    using Script = std::function<void(TestSupport::ScriptedPort&)>;

    explicit FakePorts(TestSupport::ManualClock& clock) : clock(clock) {}

    // The next port made plays this script and fails at `fault`.
    FakePorts& Next(Script script = {}, PortFault fault = PortFault::None) {
        plan.push_back({std::move(script), fault});
        return *this;
    }

    SharedDefs::PortFactory Factory() {
        return [this](const std::string& name, int baud, SharedDefs::Seconds timeout, SharedDefs::Clock& c) {
            kept.push_back(std::make_shared<TestSupport::ScriptedPort>(c, name, baud, timeout));
            made.push_back(kept.back().get());
            bauds.push_back(baud);
            PortFault fault = PortFault::None;
            if (!plan.empty()) {
                if (plan.front().script) plan.front().script(*kept.back());
                fault = plan.front().fault;
                plan.pop_front();
            }
            return std::make_unique<KeptPort>(kept.back(), fault);
        };
    }
    BurnCore::LineEnv Env(std::string topCfg = "") {
        BurnCore::LineEnv env;
        env.clock = &clock;
        env.factory = Factory();
        env.topCfgFile = [topCfg] { return topCfg; };
        return env;
    }

    TestSupport::ManualClock& clock;
    std::vector<std::shared_ptr<TestSupport::ScriptedPort>> kept;
    std::vector<TestSupport::ScriptedPort*> made;
    std::vector<int> bauds;

private:
    struct Planned {
        Script script;
        PortFault fault;
    };
    std::deque<Planned> plan;
};

// A parameter record with one configured line on port.
inline SharedDefs::ParaArgs OneLineArgs(const std::string& port) {
    SharedDefs::ParaArgs args;
    args.lineconfig = std::make_shared<SetupArgs::LineConfig>();
    auto line = std::make_shared<SetupArgs::LinePara>();
    line->port = port;
    line->valid = 1;
    line->idx = 0;
    args.lineconfig->AddLine(line);
    args.LineId = 0;
    args.msg_waittime = 1;
    return args;
}

} // namespace LineTest
