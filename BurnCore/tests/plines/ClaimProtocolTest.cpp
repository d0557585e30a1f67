// The registry of lines: creation on first use, the non-waiting claim and
// its busy flag, under contention from many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "FakeProductLine.h"
#include "RegistryFakes.h"
#include "front/TopThreadMsg.h"
#include "SharedDefs/ErrorCodes.h"

namespace PlinesTest {
namespace {

using Journal::Level;

// Adds nothing to RegistryFixture; every test works through its registry pl, reads logged lines
// through cap and Logged, and reaches a line's test-side state with AsTest.
class ClaimProtocol : public RegistryFixture {};

TEST_F(ClaimProtocol, LinesAreMadeOnFirstUseAndKeepTheirOrder) {
    const auto three = pl->GetLineById(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->GetLineId(), 3);
    EXPECT_EQ(pl->GetLineById(0)->GetLineId(), 0);
    // A second request for an id that already has a line returns that same shared object and never
    // makes a new one.
    EXPECT_EQ(pl->GetLineById(3), three);
    const auto lines = pl->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->GetLineId(), 3);
    EXPECT_EQ(lines[1]->GetLineId(), 0);
    // The module name is "Thread" followed by the id, and ModLog hands back one log object per
    // name on every lookup.
    EXPECT_EQ(lines[0]->LineModName(), "Thread3");
    EXPECT_EQ(&Journal::LogMgr::Instance().ModLog("Thread3"), &Journal::LogMgr::Instance().ModLog("Thread3"));
}

TEST_F(ClaimProtocol, ThreadsAskingForOneNewIdGetOneLine) {
    std::vector<std::shared_ptr<BurnCore::FlashLineApi>> got(16);
    std::vector<std::thread> threads;
    // Sixteen threads ask for the unseen id 9 at once; equal pointers and a single entry in
    // Lines() show that lookup and creation happen as one step.
    for (auto& g : got) threads.emplace_back([&] { g = pl->GetLineById(9); });
    for (auto& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, got[0]);
    EXPECT_EQ(pl->Lines().size(), 1u);
}

TEST_F(ClaimProtocol, SixteenClaimsOfOneLineExactlyOneWins) {
    const auto line = pl->GetLineById(0);
    std::atomic<int> wins{0}, refused{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Each thread spins on go so that all sixteen reach TryLockLine together, which gives the most
    // contention.
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            // TryLockLine never waits: it answers 0 for the claim that wins and LineBusyError for
            // every other one.
            const int rc = pl->TryLockLine(*line);
            if (rc == 0) ++wins;
            else if (rc == SharedDefs::LineBusyError) ++refused;
        });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(refused, 15);
    // The registry flag reads 1 while any line is claimed; each of the 15 refusals logs one
    // "thread stat busy" line.
    EXPECT_EQ(pl->GetPLStat(), 1);
    EXPECT_EQ(cap.Count("TryLockLine, thread stat busy"), 15);
    EXPECT_EQ(pl->UnLockLine(*line), 0);
    EXPECT_EQ(pl->GetPLStat(), 0);
}

// Claims and releases in one order, with the registry flag and the line's
// state after each step.
TEST_F(ClaimProtocol, BusyFlagFollowsClaimsAndReleases) {
    auto l0 = pl->GetLineById(0);
    auto l1 = pl->GetLineById(1);
    auto& t0 = AsTest(l0);
    // Each step runs its action and then checks the return code, the registry flag and the busy
    // state of both lines.
    struct Step {
        const char* what;
        std::function<int()> act;
        int rc, plStat, busy0, busy1;
    } steps[] = {
        {"claim 0", [&] { return pl->TryLockLine(*l0); }, 0, 1, 1, 0},
        {"claim 0 again", [&] { return pl->TryLockLine(*l0); }, SharedDefs::LineBusyError, 1, 1, 0},
        {"claim 1 beside", [&] { return pl->TryLockLine(*l1); }, 0, 1, 1, 1},
        {"release 0", [&] { return pl->UnLockLine(*l0); }, 0, 1, 0, 1},
        {"release 1", [&] { return pl->UnLockLine(*l1); }, 0, 0, 0, 0},
        {"release idle 1", [&] { return pl->UnLockLine(*l1); }, 0, 0, 0, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(s.act(), s.rc) << s.what;
        EXPECT_EQ(pl->GetPLStat(), s.plStat) << s.what;
        EXPECT_EQ(t0.GetStat(), s.busy0) << s.what;
        EXPECT_EQ(AsTest(l1).IsBusy(), s.busy1 == 1) << s.what;
    }
    EXPECT_TRUE(Logged(Level::Error, "TryLockLine, thread stat busy, Thread0["));
    EXPECT_EQ(cap.Count("UnLockLine, thread stat not sync, Thread1["), 1);
    // A claim followed by its release logs exactly one ProcessStart and one ProcessEnd for
    // Thread0.
    EXPECT_EQ(cap.Count("[Thread0]    ProcessStart["), 1);
    EXPECT_EQ(cap.Count("[Thread0]    ProcessEnd["), 1);
}

TEST_F(ClaimProtocol, ABusyLineUnderAnIdleFlagStopsEveryClaim) {
    auto l0 = pl->GetLineById(0);
    auto l1 = pl->GetLineById(1);
    auto l2 = pl->GetLineById(2);
    // SetStatStart marks a line busy without going through the registry, so the flag stays 0 while
    // two lines are busy.
    AsTest(l0).SetStatStart(); // busy without a claim: the flag stays 0
    AsTest(l2).SetStatStart();
    EXPECT_EQ(pl->TryLockLine(*l1), SharedDefs::LineBusyError);
    EXPECT_EQ(cap.Count("TryLockLine, thread stat not sync, Thread0["), 1);
    EXPECT_EQ(cap.Count("TryLockLine, thread stat not sync, Thread2["), 1);
    EXPECT_FALSE(AsTest(l1).IsBusy());

    EXPECT_EQ(pl->UnLockLine(*l0), 0);
    EXPECT_EQ(pl->UnLockLine(*l2), 0);
    EXPECT_EQ(pl->GetPLStat(), 0);
    EXPECT_EQ(pl->TryLockLine(*l1), 0);
    EXPECT_EQ(pl->UnLockLine(*l1), 0);
}

TEST_F(ClaimProtocol, AFailingClaimOrReleaseAnswersLineBusy) {
    // A line the registry does not keep: the claim and the release fail
    // inside and answer LineBusyError with their except lines.
    const LineFakes::OpHook none;
    LineFakes::FakeLine stranger(5, none);
    EXPECT_EQ(pl->TryLockLine(stranger), SharedDefs::LineBusyError);
    EXPECT_EQ(pl->UnLockLine(stranger), SharedDefs::LineBusyError);
    EXPECT_TRUE(Logged(Level::Error, "[DudozEvo]    TryLockLine except 5"));
    EXPECT_TRUE(Logged(Level::Error, "[DudozEvo]    UnLockLine except 5"));
    // Neither failed call touches the registry flag.
    EXPECT_EQ(pl->GetPLStat(), 0);
}

} // namespace
} // namespace PlinesTest
