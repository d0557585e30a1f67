// The establishment sequence, the remap, the version identification and the
// drivers' guards.
#include <gtest/gtest.h>

#include "DldTestKit.h"
#include "Download/ProtocolConsts.h"
#include "Download/ProtocolInfo.h"
#include "SharedDefs/UserBreak.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/TransPara.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/PortBases.h"

using namespace Download;
using namespace DldTest;
using SharedDefs::Seconds;

namespace {

// Members are built in declaration order, so the clock exists before the port that takes it, and
// the line before the manager bound to it. Step 0 selects boot ROM framing and step 1 agent
// framing.
struct Line {
    explicit Line(int step) {
        port.Open();
        port.step = step;
    }
    TestSupport::ManualClock clock;
    TestSupport::ScriptedPort port{clock, "/dev/ttyFAKE0", 115200, Seconds(5)};
    FakeLine line;
    DLDManage mgr{line, clock};
};

Bytes Pattern(std::size_t n) {
    Bytes b(n);
    // XOR with the high byte keeps successive 256-byte runs from repeating, so a block sent from
    // the wrong offset would not match.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    return b;
}

} // namespace

TEST(Establish, GrantsCutTheDataIntoBlocks) {
    // 10000 bytes with 4096 granted at every header: headers announce 10000,
    // 5904, 1808; blocks [0,4096), [4096,8192), [8192,10000); then done.
    for (int step : {0, 1}) {
        SCOPED_TRACE(step);
        Line l(step);
        const Bytes data = Pattern(10000);
        Establish(l.port, step == 1, data.data(), data.size(), 0x1234, 4096);
        EXPECT_EQ(l.mgr.DLDEstablishProcess(l.port, data, 0x1234), 0);
    }
    // 8192 bytes make exactly two full blocks. After headers announcing 8192 and 4096, done
    // follows at once.
    Line l(1);
    const Bytes exact = Pattern(8192);
    Establish(l.port, true, exact.data(), exact.size(), 7, 4096);
    EXPECT_EQ(l.mgr.DLDEstablishProcess(l.port, exact, 7), 0) << "no header after the last full block";
}

TEST(Establish, FailuresEndTheSequence) {
    using namespace SharedDefs;
    const Bytes data = Pattern(100);
    {
        // Another image selected: no verify follows.
        Line l(1);
        // The peer reports image 0x99 where 0x1234 was asked for, so the script stops after the
        // image-id command.
        Ok(l.port, true, 0x20, 0, {}, kVersion12);
        Ok(l.port, true, 0x21, 0, {}, Le32(0x99));
        TestSupport::LogCapture logs;
        EXPECT_EQ(l.mgr.DLDEstablishProcess(l.port, data, 0x1234), UnknownImageError);
        EXPECT_TRUE(logs.Contains("Info.CurImageId=0x99 invalid, required ImageId 1234"));
    }
    {
        // A grant of nothing would ask for the same header for ever.
        Line l(1);
        Ok(l.port, true, 0x20, 0, {}, kVersion12);
        Ok(l.port, true, 0x21, 0, {}, Le32(5));
        Ok(l.port, true, 0x22, 0);
        // The peer grants 0 bytes to a header announcing 100, which gives RspDataLenErr and a
        // DumpAll line.
        Ok(l.port, true, 0x31, 0, Le32(100), Le32(0));
        TestSupport::LogCapture logs;
        EXPECT_EQ(l.mgr.DLDEstablishProcess(l.port, data, 5), RspDataLenErr);
        EXPECT_TRUE(logs.Contains("DumpAll:"));
    }
    {
        // A block refused for good: no done is sent.
        Line l(1);
        Ok(l.port, true, 0x20, 0, {}, kVersion12);
        Ok(l.port, true, 0x21, 0, {}, Le32(5));
        Ok(l.port, true, 0x22, 0);
        Ok(l.port, true, 0x31, 0, Le32(100), Le32(64));
        // Status 1 on the first 64-byte block yields NACK, and the script holds nothing after it.
        Exchange(l.port, true, 0x32, 0, Bytes(data.begin(), data.begin() + 64),
                 RspFrame(true, 0x32, 1, 1, Le32(0x30)));
        EXPECT_EQ(l.mgr.DLDEstablishProcess(l.port, data, 5), NACK);
    }
}

TEST(Establish, BootRomVersionDecidesThePeer) {
    using namespace SharedDefs;
    // kVersion12 begins 11 22 33 44 55 66 77 88, which read little-endian gives this number.
    const std::uint64_t match = 0x8877665544332211; // kVersion12's first eight bytes
    const std::uint64_t other = 0x0102030405060708;
    // The lists are declared as int64_t, matching the configuration type, so 64-bit numbers are
    // cast in.
    const struct {
        const char* name;
        std::uint64_t rom;
        std::vector<std::int64_t> romList;
        std::uint64_t bl1ro;
        std::vector<std::int64_t> bl1roList;
        int want;
        int kind;
        const char* line;
    } cases[] = {
        {"nothing configured", 0, {}, 0, {}, 0, ConnPeerInstUnknown, "RVer 1122334455667788, chk skip"},
        {"only bl1ro configured skips", 0, {}, match, {}, 0, ConnPeerInstUnknown, "chk skip"},
        {"rom number", match, {}, 0, {}, 0, ConnPeerInstBrom, "chk suc, compare with version"},
        {"rom list after a failing number", other, {static_cast<std::int64_t>(match)}, 0, {}, 0, ConnPeerInstBrom,
         "chk suc, compare with append list"},
        {"bl1ro number", other, {}, match, {}, 0, ConnPeerInstBl1ro, "chk suc, compare with bl1 rom version"},
        {"bl1ro list after a failing number", other, {}, other, {1, static_cast<std::int64_t>(match)}, 0,
         ConnPeerInstBl1ro, "chk suc, compare with bl1ro append list"},
        {"no match", other, {2}, other, {3}, RomVerNotMatchErr, ConnPeerInstUnknown,
         "Rom ver 1122334455667788, chk not match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Line l(0);
        SharedDefs::ParaArgs args;
        args.rom_version_int = static_cast<std::int64_t>(c.rom);
        args.bl1ro_version_int = static_cast<std::int64_t>(c.bl1ro);
        args.tTransPara = std::make_shared<SharedDefs::TransParaClass>();
        args.tTransPara->GetAssoPara().rom_version_int_append_list = c.romList;
        args.tTransPara->GetAssoPara().bl1ro_version_int_append_list = c.bl1roList;
        l.mgr.SetDLDPara(args);
        Ok(l.port, false, 0x20, 0, {}, kVersion12);
        // A matching case runs on through a one-byte establishment, while a mismatch expects
        // nothing after the version exchange.
        if (c.want == 0) {
            Ok(l.port, false, 0x21, 0, {}, Le32(9));
            Ok(l.port, false, 0x22, 0);
            Ok(l.port, false, 0x31, 0, Le32(1), Le32(16));
            Ok(l.port, false, 0x32, 0, {0xAB});
            Ok(l.port, false, 0x3A, 0);
        }
        TestSupport::LogCapture logs;
        EXPECT_EQ(l.mgr.DLDEstablishProcess(l.port, Bytes{0xAB}, 9), c.want);
        // Exactly one peer kind is reported per establishment.
        EXPECT_EQ(l.line.peerKinds, std::vector<int>{c.kind});
        EXPECT_TRUE(logs.Contains(c.line)) << logs.Text();
    }
}

TEST(Establish, RemapOncePerAgentDownloadAndOnlyInBootRomFraming) {
    Line l(0);
    SharedDefs::ParaArgs args;
    args.remap_dld_addr = 0x12345678;
    l.mgr.SetDLDPara(args);
    l.mgr.SetDLDRemapStat(0);
    // The assign carries 0, and the write carries the address in little-endian order: 78 56 34 12.
    Ok(l.port, false, 0x50, 0, Le32(0));
    Ok(l.port, false, 0x51, 0, {0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(l.mgr.DLDEstRemapProcess(l.port), 0);
    EXPECT_EQ(l.mgr.DLDEstRemapProcess(l.port), 0) << "done once already: nothing is sent";
    l.mgr.SetDLDRemapStat(0);
    l.port.step = 1;
    // A cleared mark does not bring traffic under agent framing: the step alone stops it.
    EXPECT_EQ(l.mgr.DLDEstRemapProcess(l.port), 0) << "agent framing sends nothing";

    // A failing assign: the write is not sent, the remap is not retried.
    l.port.step = 0;
    Exchange(l.port, false, 0x50, 0, Le32(0), RspFrame(false, 0x50, 0, 1, Le32(0x30)));
    // The mark was set before sending, so after the refused assign the next call returns 0 without
    // sending anything.
    EXPECT_EQ(l.mgr.DLDEstRemapProcess(l.port), NACK);
    EXPECT_EQ(l.mgr.DLDEstRemapProcess(l.port), 0);

    // Without an address the flag drops; the stored state stays.
    l.mgr.SetDLDPara(SharedDefs::ParaArgs{});
    EXPECT_EQ(l.mgr.DldRemapFlag, 0);
    EXPECT_EQ(l.mgr.DldRemapAddr, 0x12345678u);
    TestSupport::LogCapture logs;
    l.mgr.SetDLDRemapStat(0);
    EXPECT_EQ(l.mgr.DldRemapStat, 1);
    EXPECT_FALSE(logs.Contains("SetDLDRemapStat"));
}

namespace {

// Throws what it is given from the first read on, as a vanishing port or a
// console interrupt would.
class FailingPort : public TestSupport::StubPort {
public:
    explicit FailingPort(std::function<void()> fail) : StubPort("fail", Seconds(5)), fail(std::move(fail)) {}
    std::vector<std::uint8_t> Read(std::size_t) override {
        // The sync goes through (echo, no tail); later reads fail.
        if (++reads == 1) return {0x00, 0xD3, 0x02, 0x2B};
        if (reads == 2) return {};
        fail();
        return {};
    }
    // Every written byte is kept so the test can inspect what reached the line.
    std::size_t Write(std::span<const std::uint8_t> d) override {
        written.insert(written.end(), d.begin(), d.end());
        return d.size();
    }

    std::function<void()> fail;
    int reads = 0;
    Bytes written;
};

} // namespace

TEST(Drivers, FaultsBecomeLineExceptWithThePortsErrorNumber) {
    TestSupport::ManualClock clock;
    FakeLine line;
    DLDManage mgr(line, clock);
    // The port error carries 5. The manager is expected to return LineExceptError, keep 5 as its
    // last error, and log the message rather than the type name.
    FailingPort port([] { throw SharedDefs::SerialPortError("port gone", 5); });
    TestSupport::LogCapture logs;
    EXPECT_EQ(mgr.Download(port, Bytes{1, 2, 3}, 7), SharedDefs::LineExceptError);
    EXPECT_EQ(mgr.GetLastError(), 5);
    EXPECT_TRUE(logs.Contains("Download->DLDEstablishProcsss except"));
    // The fault in words, not its C++ type.
    EXPECT_TRUE(logs.Contains("port gone"));
    EXPECT_FALSE(logs.Contains("SerialPortError"));
}

TEST(Drivers, UserBreakDuringTheEstablishmentSendsTheDisconnect) {
    TestSupport::ManualClock clock;
    FakeLine line;
    DLDManage mgr(line, clock);
    int reads = 0;
    FailingPort port([&] {
        // Only the first failing read throws. Later reads return nothing, so the disconnect times
        // out and that timeout becomes the result.
        if (++reads == 1) throw SharedDefs::UserBreak();
    });
    // The disconnect exchange then meets a silent peer: its result comes back.
    EXPECT_EQ(mgr.Download(port, Bytes{1, 2, 3}, 7), SharedDefs::UartReadWriteTimeOutErr);
    const Bytes disconnect = CmdFrame(false, 0x40, 0);
    // A boot ROM disconnect with no payload is 8 bytes, so the last 16 written bytes must be two
    // of them.
    const Bytes tail(port.written.end() - 16, port.written.end());
    EXPECT_EQ(tail, Cat(disconnect, disconnect));
}
