// What host threads poll: the status queries on missing and existing lines,
// the image index across the two lists, the download-size fills, and the
// resets and busy set a reload asks for.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "RegistryFakes.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"

namespace PlinesTest {
namespace {

using Journal::Level;

// Fixture for the status queries; tests that need loaded image lists call InstallSet first, and
// the rest query lines with no loaded set.
class LineQueries : public RegistryFixture {
protected:
    // Five main slots (the second bootloader empty) and two package flex images.
    void InstallSet() {
        auto lists = std::make_shared<BurnCore::ImageLists>();
        // Order fixes the query indices: these four main images take indices 0 to 3, and the
        // package flex images follow the whole main list.
        for (const char* t : {"agentboot", "bootloader", "system", "cp_system"}) lists->imglist.push_back(images.Make(t, 10));
        // The null entry still takes index 4, so pkgA lands at 5 and pkgB at 6; queries on this
        // slot give no value.
        lists->imglist.push_back(nullptr);
        lists->pkgflximglist = {images.Make("pkgA", 10), images.Make("pkgB", 10)};
        InstallLoaded(std::make_shared<ParaArgs>(), lists);
    }
    Images images;
};

TEST_F(LineQueries, AnUnknownLineAnswersWithoutBeingMade) {
    InstallSet();
    auto args = std::make_shared<ParaArgs>();
    args->tdldinfo = std::make_shared<SharedDefs::DldInfoClass>();
    testing::internal::CaptureStdout();
    const auto rsp = pl->GetLineATResetRsp(4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GetLineATResetRsp fail\n");
    EXPECT_FALSE(rsp);
    EXPECT_FALSE(pl->GetLineDldStat(4, 1));
    EXPECT_FALSE(pl->GetLineDldErrV(4, 1));
    EXPECT_EQ(pl->GetLineDldProcSize(4), 0u);
    EXPECT_EQ(pl->GetLineDldTotalSize(4), 0);
    EXPECT_EQ(pl->GetLineBatchDldTotalSize(4), 0);
    EXPECT_EQ(pl->GetLineDldInfo(4, *args), 0);
    EXPECT_EQ(args->tdldinfo->total_dld_size, 0);
    EXPECT_EQ(pl->GetLineDetStat(4), std::optional<int>(-1));
    EXPECT_TRUE(pl->Lines().empty());
}

TEST_F(LineQueries, AnExistingIdleLineHasNothingToReport) {
    auto& line = AsTest(pl->GetLineById(0));
    (void)line;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(pl->GetLineATResetRsp(0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Contrast with an unknown line: an existing line with nothing queued gives an empty optional
    // rather than -1.
    EXPECT_FALSE(pl->GetLineDetStat(0)) << "no value, not -1";
    // Index 100 lies far past any list and index 0 is in range, yet both give no value.
    for (std::int64_t idx : {0, 1, 5, 100}) EXPECT_FALSE(pl->GetLineDldStat(0, idx)) << "no load yet: " << idx;
}

TEST_F(LineQueries, TheIndexRunsThroughMainThenPackageFlexImages) {
    InstallSet();
    auto& line = AsTest(pl->GetLineById(1));
    line.SetState("bootloader", {SharedDefs::gdldsuccess, 0});
    line.SetState("system", {SharedDefs::gdldfail, 0x4010});
    line.SetState("pkgA", {SharedDefs::gdldstart, 0});
    line.SetState("pkgB", {SharedDefs::gdldskip, 0});
    // Worked mapping: idx 5 is past the five main slots, so it reads the package list at 5 - 5 =
    // 0, which is pkgA.
    struct Case {
        std::int64_t idx;
        std::optional<int> state, err;
    } cases[] = {
        {-1, {}, {}},                                   // below the lists
        {0, {}, {}},                                    // agent: no record on the line
        {1, SharedDefs::gdldsuccess, 0},
        {2, SharedDefs::gdldfail, 0x4010},
        {3, {}, {}},                                    // cp_system: no record
        {4, {}, {}},                                    // empty slot
        {5, SharedDefs::gdldstart, 0},
        {6, SharedDefs::gdldskip, 0},
        {7, {}, {}},                                    // past both lists
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pl->GetLineDldStat(1, c.idx), c.state) << c.idx;
        EXPECT_EQ(pl->GetLineDldErrV(1, c.idx), c.err) << c.idx;
    }
}

TEST_F(LineQueries, DetectionStatusesAreTakenOnceEach) {
    auto& line = AsTest(pl->GetLineById(0));
    // Queued statuses come out first in, first out, one per call; once the queue is drained the
    // call gives no value.
    for (int st : {0, 1, 0xCCEE}) line.QueueDetStat(st);
    EXPECT_EQ(pl->GetLineDetStat(0), 0);
    EXPECT_EQ(pl->GetLineDetStat(0), 1);
    EXPECT_EQ(pl->GetLineDetStat(0), 0xCCEE);
    EXPECT_FALSE(pl->GetLineDetStat(0));
    // An empty response is still a value, unlike a line with no response set.
    line.SetATResetRsp(SharedDefs::Bytes{});
    EXPECT_EQ(pl->GetLineATResetRsp(0), SharedDefs::Bytes{});
    line.SetATResetRsp(SharedDefs::Bytes{'O', 'K'});
    EXPECT_EQ(pl->GetLineATResetRsp(0), (SharedDefs::Bytes{'O', 'K'}));
}

// A poll reads its line outside the line-list lock: a read that takes its
// time (a manager writing its log line, say) holds up neither the claims nor
// the polls of the other lines.
TEST_F(LineQueries, ASlowReadHoldsUpNoOtherLine) {
    auto& slow = AsTest(pl->GetLineById(0));
    auto other = pl->GetLineById(1);
    AsTest(other).procSize = 7;
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    slow.procRead = [&] {
        entered.set_value();
        released.wait();
    };
    std::thread poller([&] { EXPECT_EQ(pl->GetLineDldProcSize(0), 0u); });
    // Claims on the other line start only once the poller is blocked mid-read, so they would meet
    // any lock held across that read.
    entered.get_future().wait();
    auto others = std::async(std::launch::async, [&] {
        const int claimed = pl->TryLockLine(*other);
        const std::uint64_t size = pl->GetLineDldProcSize(1);
        const int unlocked = pl->UnLockLine(*other);
        return claimed == 0 && size == 7u && unlocked == 0;
    });
    // The bounded wait makes a held lock fail the test instead of hanging it.
    const bool finished = others.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Release must come before join, whether or not the other line finished, or the poller never
    // returns.
    release.set_value();
    poller.join();
    ASSERT_TRUE(finished) << "the other line waited for the slow read";
    EXPECT_TRUE(others.get());
}

TEST_F(LineQueries, DownloadSizeFillsAddUpAndSurviveAMissingRecord) {
    InstallSet();
    pl->GetLineById(0);
    ParaArgs noRecord;
    // noRecord has no tdldinfo, so both fills fail with their own codes and log lines.
    EXPECT_EQ(pl->GetLineDldInfo(0, noRecord), SharedDefs::LineExceptError);
    EXPECT_TRUE(Logged(Level::Error, "[DudozEvo]    GetLineDldInfo except"));
    EXPECT_EQ(pl->GetGlbImgDldInfo(noRecord), SharedDefs::UnknownExceptError);
    EXPECT_TRUE(Logged(Level::Error, "[DudozEvo]    GetGlbImgDldInfo except"));

    // The lock came back: the next query works, and fills add up.
    ParaArgs a;
    a.tdldinfo = std::make_shared<SharedDefs::DldInfoClass>();
    ASSERT_EQ(pl->GetLineDldInfo(0, a), 0);
    // Bootloader, system, cp_system, pkgA and pkgB each count HeadLen() + 10; the null slot adds
    // nothing.
    const std::int64_t one = 5 * (Images::HeadLen() + 10); // agent left out
    EXPECT_EQ(a.tdldinfo->total_dld_size, one);
    // A second fill adds to the running total rather than replacing it, but dld_size_dict is keyed
    // by image name, so it stays at five entries.
    ASSERT_EQ(pl->GetLineDldInfo(0, a), 0);
    EXPECT_EQ(a.tdldinfo->total_dld_size, 2 * one);
    EXPECT_EQ(a.tdldinfo->dld_size_dict.size(), 5u);
    EXPECT_EQ(a.tdldinfo->dld_size_dict.count("agentboot"), 0u);
}

// No InstallSet here, so no config is loaded; the fill refuses and leaves the dictionary
// untouched.
TEST_F(LineQueries, GetDldInfoBeforeAnyLoadIsAParameterError) {
    pl->GetLineById(0);
    ParaArgs a;
    a.tdldinfo = std::make_shared<SharedDefs::DldInfoClass>();
    EXPECT_EQ(pl->GetLineDldInfo(0, a), SharedDefs::ParameterError);
    EXPECT_TRUE(Logged(Level::Error, "[Thread0]    GetDldInfo fail, config para not exist"));
    EXPECT_TRUE(a.tdldinfo->dld_size_dict.empty());
}

TEST_F(LineQueries, ResetsSpareBusyLinesOrRefuseWhileAnyIsBusy) {
    auto l0 = pl->GetLineById(0);
    auto l2 = pl->GetLineById(2);
    auto l1 = pl->GetLineById(1);
    ASSERT_EQ(pl->TryLockLine(*l1), 0);
    for (auto* l : {&AsTest(l0), &AsTest(l1), &AsTest(l2)}) l->SetState("system", {SharedDefs::gdldstart, 0});

    // While any line is busy, ResetDldStat resets no line at all and logs its refusal once.
    pl->ResetDldStat();
    EXPECT_EQ(cap.Count("Can not reset download statwhen process is not idle"), 1);
    EXPECT_EQ(AsTest(l0).Resets() + AsTest(l1).Resets() + AsTest(l2).Resets(), 0);

    // This reset skips the busy line and resets the idle ones.
    pl->ResetDldStatIdleLines();
    EXPECT_TRUE(Logged(Level::Info, "ResetDldStat Idle Lines"));
    EXPECT_EQ(AsTest(l0).Resets(), 1);
    EXPECT_EQ(AsTest(l1).Resets(), 0);
    EXPECT_EQ(AsTest(l2).Resets(), 1);
    EXPECT_TRUE(AsTest(l1).HasState("system")) << "the busy line keeps its progress";

    EXPECT_EQ(pl->GetBusyLineSet(), (std::set<std::int64_t>{1}));
    EXPECT_TRUE(Logged(Level::Info, "GetBusyLineSet len 3"));
    EXPECT_TRUE(Logged(Level::Info, "GetBusyLineSet not idle, idx 2, lineid 1"));

    ASSERT_EQ(pl->UnLockLine(*l1), 0);
    pl->ResetDldStat();
    EXPECT_EQ(AsTest(l1).Resets(), 1);
    EXPECT_EQ(AsTest(l0).Resets(), 2);
}

TEST_F(LineQueries, NoLinesNothingToReset) {
    // With no lines, neither reset logs a refusal, and the busy set is empty.
    pl->ResetDldStat();
    pl->ResetDldStatIdleLines();
    EXPECT_TRUE(pl->GetBusyLineSet().empty());
    EXPECT_FALSE(cap.Contains("Can not reset"));
    EXPECT_TRUE(Logged(Level::Info, "GetBusyLineSet len 0"));
}

} // namespace
} // namespace PlinesTest
