// Boot ROM detection over whatever the line sends. The first byte picks the
// mode (passive, preempt, or the agent triggers), the second how many bytes
// arrive per read timeout; the rest is the stream the board sends, whatever
// the host writes. Every run must end with one of its mode's results and,
// through the dispatcher, with the port's read timeout as it was.
#include "QuietLogs.h"
#include "Require.h"
#include "RomProbe/RomProbeCls.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/PortBases.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

using Fuzz::Require;
using SharedDefs::Bytes;
using SharedDefs::Seconds;

namespace {

// Releases chunk bytes of the stream each time a read waited out its timeout.
class FeedPort final : public TestSupport::StubPort {
public:
    FeedPort(SharedDefs::Clock& clock, const std::uint8_t* data, std::size_t size, std::size_t chunk)
        : StubPort("feed", Seconds(1)), clock(clock), stream(data, data + size), chunk(chunk) {
        Release();
    }

    Bytes Read(std::size_t n) override {
        if (input.size() < n) {
            clock.SleepFor(timeout);
            Release();
        }
        const std::size_t take = std::min(n, input.size());
        Bytes out(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(take));
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(take));
        return out;
    }
    std::size_t InWaiting() override { return input.size(); }
    void FlushInput() override { input.clear(); }

private:
    void Release() {
        const std::size_t take = std::min(chunk, stream.size() - pos);
        input.insert(input.end(), stream.begin() + static_cast<std::ptrdiff_t>(pos),
                     stream.begin() + static_cast<std::ptrdiff_t>(pos + take));
        pos += take;
    }

    SharedDefs::Clock& clock;
    Bytes stream, input;
    std::size_t chunk, pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Fuzz::QuietLogs(), true);
    (void)quiet;
    if (size < 2) return 0;
    const int mode = data[0] % 3;
    const std::size_t chunk = 1 + data[1] % 24;
    TestSupport::ManualClock clock;
    auto port = std::make_shared<FeedPort>(clock, data + 2, size - 2, chunk);
    SharedDefs::ParaArgs args;
    args.ser = port;
    RomProbe::RomProbeCls engine("RomProbe", clock);
    using namespace SharedDefs;
    if (mode == 2) {
        const int r = engine.TriggerAgRsp(args, *port);
        Require(r == engine.flushEstRspSucc, "trigger result is the established flag");
        return 0;
    }
    args.detect = mode + 1;
    args.timeout = 1;
    const int r = engine.RomProbeProc(args);
    static const std::set<int> allowed = {0, BootTipsDetFailErr, BootSyncDetFailErr, BootSyncDetTrigRspErr,
                                          DownloadBreakError};
    Require(allowed.count(r) == 1, "detection result is one its modes give");
    Require(r != 0 || engine.flushEstRspSucc == 1, "success only after an establishment answer");
    Require(port->GetTimeout() == Seconds(1), "read timeout restored");
    return 0;
}
