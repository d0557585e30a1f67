#pragma once
// What the detection tests share: the wire patterns built from their bytes
// (not from the engine's fields), and a line with an engine on a scripted
// port and a manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "RomProbe/RomProbeCls.h"
#include "RomProbe/TraceSwitches.h"
#include "SharedDefs/ParaArgs.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/ScriptedPort.h"

namespace RomProbeTest {

using SharedDefs::Bytes;
using SharedDefs::Seconds;

inline Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline const Bytes kPart{0x00, 0xD3, 0x02, 0x2B};
inline const Bytes kPreamble = Cat(kPart, kPart);
inline const Bytes kEstablished{0x00, 0xD3, 0x02, 0x2B, 0x01, 0x04, 0x81, 0x00, 0x00, 0x00};
inline const Bytes kMarker{0x2B, 0x02, 0xD3, 0xEE};
inline const Bytes kBannerHead{'^', 'b', 'o', 'o', 't', '.', 'r', 'o', 'm', 0x01, '\'', 'v'};
inline const Bytes kBannerTail{'\'', '!', '\\', 'n'};

// A probe carrying test byte tb, and the boot ROM's answer to it.
inline Bytes Probe(int tb) {
    return {0x00, 0xD3, 0x02, 0x2B, 0x00, 0xD3, 0x02, static_cast<std::uint8_t>(tb)};
}
inline Bytes Answer(int tb) {
    return {0x00, 0xD3, 0x02, 0x2B, 0x06, 0x6F, 0x6B, 0x21, 0x01, static_cast<std::uint8_t>(tb)};
}
// The whole power-up banner with the given version bytes.
inline Bytes Banner(const Bytes& version = {1, 2, 3, 4}) { return Cat(Cat(kBannerHead, version), kBannerTail); }

// One line: an engine and an open scripted port on one manual clock, and a
// capture of the log. The trace switches are put back to their load values.
class ProbeLine : public ::testing::Test {
protected:
    ProbeLine() {
        port->Open();
        args.ser = port;
        RestoreTraceSwitches();
    }
    ~ProbeLine() override { RestoreTraceSwitches(); }

    // Only TraceTimeFlag, TraceCfgRawData and TraceDeltaTimeFlag on.
    static void RestoreTraceSwitches() { RomProbe::Trace().SetMask(0x38); }

    // Clock time since the test began, in seconds.
    double Elapsed() const { return clock.Now().count(); }
    // Whether two times agree to the microsecond.
    static bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

    TestSupport::LogCapture logs;
    TestSupport::ManualClock clock;
    std::shared_ptr<TestSupport::ScriptedPort> port = std::make_shared<TestSupport::ScriptedPort>(clock);
    SharedDefs::ParaArgs args;
    RomProbe::RomProbeCls engine{"RomProbe", clock};
};

} // namespace RomProbeTest
