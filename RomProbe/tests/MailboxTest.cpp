// The status mailbox and one detection attempt through it.
#include <atomic>
#include <thread>

#include "ProbeFixture.h"
#include "RomProbe/RomProbeMgr.h"
#include "SharedDefs/ErrorCodes.h"

namespace RomProbeTest {
namespace {

using namespace SharedDefs;

// tDetSuccessStat is 0xCCEE and tDetFailStat is 0xFFFF; the queue gives FIFO order and an empty
// optional when drained.
TEST(Mailbox, StatusesComeOutInOrderThenNone) {
    RomProbe::RomProbeMgr mgr;
    EXPECT_EQ(mgr.BootDetGetStat(), std::nullopt);
    mgr.BootDetMarkStat(3);
    mgr.BootDetMarkStat(mgr.tDetSuccessStat);
    EXPECT_EQ(mgr.BootDetGetStat(), 3);
    EXPECT_EQ(mgr.BootDetGetStat(), 0xCCEE);
    EXPECT_EQ(mgr.BootDetGetStat(), std::nullopt);

    for (int s : {0, 1, 2}) mgr.BootDetMarkStat(s);
    mgr.BootDetClearStat();
    EXPECT_EQ(mgr.BootDetGetStat(), std::nullopt);
    EXPECT_EQ(mgr.tDetFailStat, 0xFFFF);
}

// Two pollers race. The count of 2000 and the sum 2001000 together show that each status was taken
// exactly once.
TEST(Mailbox, EachStatusReachesExactlyOnePoller) {
    RomProbe::RomProbeMgr mgr;
    constexpr int kStatuses = 2000;
    std::atomic<long long> sum{0};
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    auto poll = [&] {
        for (;;) {
            const bool last = done; // everything posted before this was seen
            if (const auto s = mgr.BootDetGetStat()) {
                sum += *s;
                ++taken;
            } else if (last) {
                return;
            }
        }
    };
    std::thread a(poll), b(poll);
    for (int i = 1; i <= kStatuses; ++i) mgr.BootDetMarkStat(i);
    done = true;
    a.join();
    b.join();
    EXPECT_EQ(taken, kStatuses);
    EXPECT_EQ(sum, static_cast<long long>(kStatuses) * (kStatuses + 1) / 2);
}

// One producer and one consumer: the consumer stops at 0xCCEE and must see 0 to 499 in order
// before it.
TEST(Mailbox, OnePollerSeesTheLinesOrder) {
    RomProbe::RomProbeMgr mgr;
    std::thread line([&] {
        for (int i = 0; i < 500; ++i) mgr.BootDetMarkStat(i);
        mgr.BootDetMarkStat(mgr.tDetSuccessStat);
    });
    std::vector<int> seen;
    while (seen.empty() || seen.back() != 0xCCEE)
        if (const auto s = mgr.BootDetGetStat()) seen.push_back(*s);
    line.join();
    ASSERT_EQ(seen.size(), 501u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(seen[i], i);
}

// The manager builds its own engine on the fixture's clock and uses the record's port.
class MgrAttempt : public ProbeLine {
protected:
    RomProbe::RomProbeMgr mgr{clock};
};

// The record's trace text "40" is applied before the run and turns on the send line.
TEST_F(MgrAttempt, SuccessSetsTracesFromTheRecord) {
    args.detect = 2;
    args.trace = "40";
    port->ExpectWrite(Probe(0xC1)).Reply(Answer(0xC1));
    port->ExpectWrite(kPreamble);
    port->ExpectWrite(kPreamble).Reply(kEstablished);
    EXPECT_EQ(mgr.BootDetMgrMain(args), 0);
    EXPECT_TRUE(logs.Contains("RomProbeProc success "));
    EXPECT_TRUE(logs.Contains("PreemmptSyncDetect send 00d3022b00d302c1 ")); // the mask's bit 6
}

// The mode's error code is passed through unchanged.
TEST_F(MgrAttempt, FailureReturnsTheModesCode) {
    args.detect = 1;
    port->ExpectWrite(Probe(0xC1));
    EXPECT_EQ(mgr.BootDetMgrMain(args), BootTipsDetFailErr);
    EXPECT_TRUE(logs.Contains("RomProbeProc fail "));
}

} // namespace
} // namespace RomProbeTest
