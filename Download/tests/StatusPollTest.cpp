// Host threads poll the status table while the line's thread downloads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DldTestKit.h"
#include "Download/ProtocolConsts.h"
#include "SharedDefs/Constants.h"
#include "TestSupport/ManualClock.h"

using namespace Download;
using namespace DldTest;

// Runs one line thread that downloads a scripted system image and then creates twenty one-byte
// flex records, while two host threads keep reading the progress total and the system record. A
// host counts a regression when the total shrinks between two of its reads, or when the system
// state is anything but idle, start or success. Both hosts stop once the line thread sets done.
// The test then needs zero regressions, a success state, and a total equal to the system data size
// plus 20.
TEST(StatusPoll, HostThreadsReadWhileTheLineWrites) {
    TestSupport::ManualClock clock;
    TestSupport::ScriptedPort port(clock, "/dev/ttyFAKE0", 115200, SharedDefs::Seconds(5));
    port.Open();
    FakeLine line;
    DLDManage mgr(line, clock);
    // A 272-byte header and a body of 3 * 65536 + 5 bytes, so the body goes as three full 64 KiB
    // pieces and a 5-byte tail.
    FakeImage sys("system", 272, 3 * 65536 + 5);
    std::vector<std::unique_ptr<FakeImage>> flex;
    for (int i = 0; i < 20; ++i) flex.push_back(std::make_unique<FakeImage>("flex" + std::to_string(i), 1, 1));

    mgr.DLDStatInit(sys);
    const std::uint8_t* d = sys.data->data();
    // The header goes first as its own transaction, then the body pieces are scripted from offset
    // 272 in steps of 65536, the last one cut to what remains.
    Transaction(port, true, d, 272, TIMIDENTIFIER, 0x8000);
    for (std::size_t off = 272; off < sys.data->size(); off += 65536)
        Transaction(port, true, d + off, std::min<std::size_t>(65536, sys.data->size() - off), 3, 0x8000);

    std::atomic<bool> done{false};
    std::vector<std::thread> hosts;
    std::atomic<int> regressions{0};
    for (int h = 0; h < 2; ++h)
        hosts.emplace_back([&] {
            std::uint64_t last = 0;
            while (!done) {
                const std::uint64_t now = mgr.GetDLDProcSize();
                // The progress total must never drop between two reads by the same host.
                if (now < last) ++regressions;
                last = now;
                if (auto rec = mgr.GetDLDStat(sys)) {
                    const int state = rec->dldstate;
                    if (state != SharedDefs::gdldidle && state != SharedDefs::gdldstart &&
                        state != SharedDefs::gdldsuccess)
                        ++regressions;
                }
                // Flex records are being created on the line thread at the same time, so these
                // lookups race with the table growing; an image with no record yet just gives
                // null.
                for (const auto& f : flex) (void)mgr.GetDLDStat(*f);
            }
        });
    std::thread lineThread([&] {
        EXPECT_EQ(mgr.TryDownloadForm(port, sys, 3), 0);
        // New types arrive while the hosts walk the table.
        for (const auto& f : flex) {
            mgr.DLDStatInit(*f);
            mgr.SetDLDProcSize(*f, 1);
        }
        done = true;
    });
    lineThread.join();
    for (auto& h : hosts) h.join();
    EXPECT_EQ(regressions, 0);
    EXPECT_EQ(mgr.GetDLDStat(sys)->dldstate, SharedDefs::gdldsuccess);
    // Each of the twenty flex records adds its processed size of 1.
    EXPECT_EQ(mgr.GetDLDProcSize(), sys.data->size() + 20);
}
