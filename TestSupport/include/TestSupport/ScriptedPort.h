#pragma once
// A fake serial port that plays a script: the bytes the code under test must
// write, byte for byte, and the replies the far end gives. Protocol code runs
// against it as against a real port, without a device and, with a
// ManualClock, without real time: a read that times out moves the clock on
// by its timeout and returns at once.
//
//   TestSupport::ManualClock clock;
//   TestSupport::ScriptedPort port(clock, "/dev/ttyFAKE0");
//   port.ExpectWrite({0x7e, 0x01});  // the code must write these next
//   port.Reply({0x7e, 0x81});        // and then reads these
//   port.ReplyAt(Seconds(3), {0x55}); // then this, once the clock reaches 3 s
//
// The script runs in order. Written bytes are matched against the scripted
// writes as one stream, however the code splits them into Write calls. A
// reply is due once every write scripted before it has been made (and, for
// ReplyAt, the clock has reached its time); replies arrive in script order.
// A write that differs from the script fails the test with a hex diff; from
// then on the port only swallows writes and gives no more replies, so the
// exchange fails once instead of in a cascade. Scripted writes never made
// fail the test when the port goes.
//
// Changes of DTR, RTS and baud rate, holds, opens and closes are recorded
// with their clock time. Used by one thread, as a line uses its port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/HexDiff.h"

namespace TestSupport {

// One recorded change on a fake port.
struct PortEvent {
    SharedDefs::Seconds at; // clock time of the change
    std::string what;       // "hold", "open", "close", "DTR", "RTS" or "baud"
    int value = 0;          // 1 or 0 for DTR and RTS, the rate for baud

    bool operator==(const PortEvent&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const PortEvent& e) {
        return os << e.what << "=" << e.value << " at " << e.at.count() << " s";
    }
};

class ScriptedPort final : public SharedDefs::SerialPort {
public:
    using Bytes = SharedDefs::Bytes;
    using Seconds = SharedDefs::Seconds;

    explicit ScriptedPort(SharedDefs::Clock& clock, std::string name = "/dev/ttyFAKE0",
                          int baud = 115200, Seconds timeout = Seconds::zero())
        : clock(clock), portName(std::move(name)), baudRate(baud), readTimeout(timeout) {}
    ~ScriptedPort() override {
        if (derailed) return;
        for (const auto& step : script)
            if (step.isWrite) {
                ADD_FAILURE() << "scripted write on " << portName << " never made: "
                              << HexDiff(step.bytes, Bytes(step.bytes.begin(),
                                                           step.bytes.begin() + matched));
                return;
            }
    }
    ScriptedPort(const ScriptedPort&) = delete;
    ScriptedPort& operator=(const ScriptedPort&) = delete;

    // The script.
    ScriptedPort& ExpectWrite(Bytes bytes) { return Add({true, std::move(bytes), {}}); }
    ScriptedPort& Reply(Bytes bytes) { return Add({false, std::move(bytes), Seconds::zero()}); }
    ScriptedPort& ReplyAt(Seconds at, Bytes bytes) { return Add({false, std::move(bytes), at}); }

    const std::vector<PortEvent>& Events() const { return events; }

    // SerialPort.
    void SetPortName(const std::string& name) override {
        if (open) throw SharedDefs::SerialPortError("cannot rename open port " + portName);
        portName = name;
    }
    std::string GetPortName() const override { return portName; }
    void SetBaudRate(int baud) override {
        if (baud <= 0) throw std::invalid_argument("invalid baud rate: " + std::to_string(baud));
        baudRate = baud;
        Record("baud", baud);
    }
    int GetBaudRate() const override { return baudRate; }
    void SetTimeout(Seconds timeout) override {
        if (!(timeout.count() >= 0)) throw std::invalid_argument("read timeout must not be negative");
        readTimeout = timeout;
    }
    Seconds GetTimeout() const override { return readTimeout; }
    void SetDTR(bool asserted) override {
        dtr = asserted;
        Record("DTR", asserted);
    }
    void SetRTS(bool asserted) override {
        rts = asserted;
        Record("RTS", asserted);
    }
    bool GetDTR() const override { return dtr; }
    bool GetRTS() const override { return rts; }

    void Open() override {
        if (open) throw SharedDefs::SerialPortError("port " + portName + " is already open");
        open = true;
        Record("open", 0);
    }
    // A scripted port is always there and free: taking it is recorded.
    std::shared_ptr<SharedDefs::PortHold> Hold() override {
        if (auto used = UsedHold(); used && used->PortName() == portName) return used;
        auto hold = std::make_shared<SharedDefs::PortHold>(portName);
        UseHold(hold);
        Record("hold", 0);
        return hold;
    }
    void Close() override {
        if (!open) return;
        open = false;
        Record("close", 0);
    }
    bool IsOpen() const override { return open; }

    // Waits on the clock for due replies until n bytes came or the read
    // timeout ran out.
    Bytes Read(std::size_t n) override {
        RequireOpen();
        const Seconds deadline = clock.Now() + readTimeout;
        Bytes out;
        for (;;) {
            ReleaseDue();
            const std::size_t take = std::min(n - out.size(), input.size());
            out.insert(out.end(), input.begin(), input.begin() + static_cast<std::ptrdiff_t>(take));
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(take));
            if (out.size() == n) return out;
            const std::optional<Seconds> next = NextReplyTime();
            if (!next || *next > deadline) break;
            clock.SleepFor(*next - clock.Now());
        }
        clock.SleepFor(deadline - clock.Now());
        return out;
    }

    std::size_t Write(std::span<const std::uint8_t> data) override {
        RequireOpen();
        std::size_t pos = 0;
        while (!derailed && pos < data.size()) {
            auto step = NextWrite();
            if (step == script.end()) {
                Derail("unexpected write on " + portName + " after the script's writes: " +
                       HexDiff({}, data.subspan(pos)));
                break;
            }
            const std::size_t n = std::min(step->bytes.size() - matched, data.size() - pos);
            if (!std::equal(data.begin() + pos, data.begin() + pos + n,
                            step->bytes.begin() + matched)) {
                Bytes written(step->bytes.begin(), step->bytes.begin() + matched);
                written.insert(written.end(), data.begin() + pos, data.end());
                Derail("write on " + portName + " differs from the script: " +
                       HexDiff(step->bytes, written));
                break;
            }
            pos += n;
            matched += n;
            if (matched == step->bytes.size()) {
                script.erase(step);
                matched = 0;
            }
        }
        return data.size();
    }

    std::size_t InWaiting() override {
        RequireOpen();
        ReleaseDue();
        return input.size();
    }
    std::size_t OutWaiting() override {
        RequireOpen();
        return 0;
    }
    void FlushInput() override {
        RequireOpen();
        ReleaseDue();
        input.clear();
    }
    void FlushOutput() override { RequireOpen(); }
    void Drain() override { RequireOpen(); }

private:
    struct Step {
        bool isWrite;
        Bytes bytes;
        Seconds at; // replies: due no earlier than this clock time
    };

    ScriptedPort& Add(Step step) {
        script.push_back(std::move(step));
        return *this;
    }

    std::deque<Step>::iterator NextWrite() {
        return std::find_if(script.begin(), script.end(), [](const Step& s) { return s.isWrite; });
    }

    // Moves due replies at the head of the script into the input.
    void ReleaseDue() {
        while (!derailed && !script.empty() && !script.front().isWrite &&
               script.front().at <= clock.Now()) {
            input.insert(input.end(), script.front().bytes.begin(), script.front().bytes.end());
            script.pop_front();
        }
    }

    // When the next reply falls due, if nothing but time stands before it.
    std::optional<Seconds> NextReplyTime() const {
        if (derailed || script.empty() || script.front().isWrite) return std::nullopt;
        return script.front().at;
    }

    void Derail(const std::string& failure) {
        ADD_FAILURE() << failure;
        derailed = true;
    }

    void Record(const char* what, int value) { events.push_back({clock.Now(), what, value}); }

    void RequireOpen() const {
        if (!open) throw SharedDefs::SerialPortError("port " + portName + " is not open");
    }

    SharedDefs::Clock& clock;
    std::string portName;
    int baudRate;
    Seconds readTimeout;
    bool dtr = true;
    bool rts = true;
    bool open = false;

    std::deque<Step> script;
    std::size_t matched = 0; // bytes of the next scripted write already made
    bool derailed = false;
    Bytes input;             // replies due and not yet read
    std::vector<PortEvent> events;
};

} // namespace TestSupport
