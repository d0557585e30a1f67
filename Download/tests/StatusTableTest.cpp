// The status table, the re-sync marks and progress.
#include <gtest/gtest.h>

#include "DldTestKit.h"
#include "SharedDefs/Constants.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ManualClock.h"

using namespace Download;
using namespace DldTest;
using namespace SharedDefs;

namespace {

// Exercises the download manager's per-image status table, the re-sync tracking and the progress
// sum, using a fixture that pairs a manual clock and a fake line with one manager. State and Err
// dereference the image's record, so they need DLDStatInit to have run for that image. The tests
// cover lookups on a fresh manager, setters on unknown and known types, sizes fixed when the
// record is made, the last error and the boot vague-establishment flag, re-sync end marks, and the
// progress total and percentage log lines.
struct Table {
    TestSupport::ManualClock clock;
    FakeLine line;
    DLDManage mgr{line, clock};
    int State(const DldImage& img) { return mgr.GetDLDStat(img)->dldstate; }
    int Err(const DldImage& img) { return mgr.GetDLDStat(img)->dlderrval; }
};

} // namespace

TEST(StatusTable, FreshManager) {
    Table t;
    FakeImage img("bootloader", 16, 16);
    TestSupport::LogCapture logs;
    // No record exists until DLDStatInit, so the lookup gives null.
    EXPECT_EQ(t.mgr.GetDLDStat(img), nullptr);
    EXPECT_EQ(t.mgr.GetLastError(), 0);
    EXPECT_EQ(t.mgr.GetDLDRemapStat(), 0);
    // Reading the last error logs nothing, while reading the remap status logs it as eight hex
    // digits.
    EXPECT_EQ(logs.Count("GetLastError"), 0);
    EXPECT_TRUE(logs.Contains("GetDLDRemapStat 0x00000000"));
}

TEST(StatusTable, SettersOnKnownAndUnknownTypes) {
    Table t;
    FakeImage img("bootloader", 16, 16);
    TestSupport::LogCapture logs;
    // A setter on a type with no record only logs a mismatch and creates nothing.
    t.mgr.SetDLDStart(img);
    EXPECT_TRUE(logs.Contains("ImageInfo bootloader mismatch when SetDLDStart "));
    EXPECT_EQ(t.mgr.GetDLDStat(img), nullptr);

    t.mgr.DLDStatInit(img);
    t.mgr.SetDLDFail(img, 0x9E);
    EXPECT_EQ(t.State(img), gdldfail);
    EXPECT_EQ(t.Err(img), 0x9E);
    t.mgr.SetDLDState(img, 7);
    EXPECT_EQ(t.State(img), 7);
    // SetDLDState changes only the state; the error value from the failed step stays.
    EXPECT_EQ(t.Err(img), 0x9E);
    t.mgr.SetDLDStart(img);
    // Start clears the error value.
    EXPECT_EQ(t.Err(img), 0);
    t.mgr.SetDLDProcSize(img, 10);

    // A second init replaces the record: idle, no error, nothing processed.
    t.mgr.DLDStatInit(img);
    EXPECT_EQ(t.State(img), gdldidle);
    EXPECT_EQ(t.mgr.GetDLDStat(img)->processize, 0u);

    t.mgr.DLDStatReset();
    logs.clear();
    t.mgr.SetDLDSuccess(img);
    EXPECT_TRUE(logs.Contains("ImageInfo bootloader mismatch when SetDLDSuccess "));
}

TEST(StatusTable, SizesAreCopiedWhenTheRecordIsMade) {
    Table t;
    FakeImage img("system", 10, 90);
    t.mgr.DLDStatInit(img);
    // The data is replaced after the init, yet the record keeps size 10 + 90 = 100 and body 90.
    img.data = std::make_shared<Bytes>(500);
    EXPECT_EQ(t.mgr.GetDLDStat(img)->size, 100u);
    EXPECT_EQ(t.mgr.GetDLDStat(img)->bodysize, 90u);
}

TEST(StatusTable, LastErrorAndVagueEstablishment) {
    Table t;
    TestSupport::LogCapture logs;
    t.mgr.SetLastError(0);
    t.mgr.SetLastError(995);
    // A zero error is not logged, so only 995 produces a line.
    EXPECT_EQ(logs.Count("SetLastError"), 1);
    EXPECT_TRUE(logs.Contains("SetLastError 995 "));
    // Detect values 1 and 2 set the flag; 0 and 3 clear it.
    for (auto [detect, flag] : {std::pair{0, 0}, {1, 1}, {2, 1}, {3, 0}}) {
        t.line.detect = detect;
        t.mgr.UpdateBootVagEstPara();
        EXPECT_EQ(t.mgr.GetBootVagEstPara(), flag) << detect;
    }
}

TEST(ReSync, TrackedImageFailsIntoReSyncAndTakesOneEndMark) {
    Table t;
    FakeImage agent("agentboot", 16, 16), other("bootloader", 16, 16);
    t.mgr.DLDStatInit(other);
    // Arms re-sync tracking before the agent record is made.
    t.mgr.SetDLDSynDetStepStart();
    t.mgr.DLDStatInit(agent); // the first record made while armed is tracked
    // An image that is not tracked fails normally.
    t.mgr.SetDLDFail(other, 0x70);
    EXPECT_EQ(t.State(other), gdldfail);
    t.mgr.SetDLDFail(agent, 0x70);
    // The tracked image goes into the re-sync state, with its error held at 0 instead of 0x70.
    EXPECT_EQ(t.State(agent), gdldfailsyning);
    EXPECT_EQ(t.Err(agent), 0);
    t.mgr.SetDLDSynDetFail(agent, 0x1011);
    EXPECT_EQ(t.State(agent), gdldfailsynfail);
    EXPECT_EQ(t.Err(agent), 0x1011);
    TestSupport::LogCapture logs;
    // After the sync has failed the step no longer matches, so a success mark leaves the state
    // alone and only warns.
    t.mgr.SetDLDSynDetSuc(agent);
    EXPECT_EQ(t.State(agent), gdldfailsynfail);
    EXPECT_TRUE(logs.Contains("ImageInfo agentboot SetDLDSynDetSuc sync step not match"));
}

TEST(ReSync, MatchFollowsTheRecordNotItsType) {
    // A match checks the enable, the step and the tracked pointer; another pointer fails even at
    // the same step.
    SyncDetInfo info;
    int a = 0, b = 0;
    EXPECT_EQ(info.IsSyncDetMatch(SyncDetInfo::step_sync_idle, nullptr), 0) << "disabled when made";
    info.SetSyncDetEn();
    EXPECT_EQ(info.IsSyncDetMatch(SyncDetInfo::step_sync_idle, nullptr), 1);
    EXPECT_EQ(info.IsSyncDetMatch(SyncDetInfo::step_sync_doing, nullptr), 0);
    info.SetSyncDetImg(&a);
    info.SetSyncDetStep(SyncDetInfo::step_sync_doing);
    EXPECT_EQ(info.IsSyncDetMatch(SyncDetInfo::step_sync_doing, &a), 1);
    EXPECT_EQ(info.IsSyncDetMatch(SyncDetInfo::step_sync_doing, &b), 0);
    info.SetSyncDetDis();
    info.SetSyncDetEn();
    EXPECT_EQ(info.IsSyncDetMatch(SyncDetInfo::step_sync_doing, &a), 1) << "disabling keeps step and image";
}

TEST(ReSync, EndMarkBeforeTrackingOnlyWarns) {
    Table t;
    FakeImage img("bootloader", 16, 16);
    t.mgr.DLDStatInit(img);
    t.mgr.SetDLDSynDetStepStart();
    TestSupport::LogCapture logs;
    // Nothing is tracked yet, so the end mark only warns, leaves the image idle and keeps tracking
    // armed.
    t.mgr.SetDLDSynDetSuc(img);
    EXPECT_EQ(t.State(img), gdldidle);
    EXPECT_TRUE(logs.Contains("SetDLDSynDetSuc sync step not match"));
    EXPECT_EQ(t.mgr.tReSyncInfo.IsSyncDetMatch(SyncDetInfo::step_sync_idle, nullptr), 1) << "still armed";
}

TEST(Progress, SumLeavesOutTheAgentAndNamesTheLastTwo) {
    Table t;
    FakeImage agent("agentboot", 1, 1), bl("bootloader", 1, 1), sys("system", 1, 1), cp("cp_system", 1, 1);
    TestSupport::LogCapture logs;
    t.mgr.DLDStatInit(agent);
    t.mgr.SetDLDProcSize(agent, 777);
    // The agentboot processed size is left out of the sum, and with nothing counted no progress
    // line is logged.
    EXPECT_EQ(t.mgr.GetDLDProcSize(), 0u);
    EXPECT_FALSE(logs.Contains("processize:"));
    for (auto [img, size] : {std::pair{&bl, 1000}, {&sys, 500}}) {
        t.mgr.DLDStatInit(*img);
        t.mgr.SetDLDProcSize(*img, size);
    }
    EXPECT_EQ(t.mgr.GetDLDProcSize(), 1500u);
    // The line names the two most recently made counted records with their sizes: 1000 + 500 =
    // 1500.
    EXPECT_TRUE(logs.Contains("processize:[bootloader,1000][system,500]"));
    t.mgr.DLDStatInit(cp);
    t.mgr.SetDLDProcSize(cp, 25);
    EXPECT_EQ(t.mgr.GetDLDProcSize(), 1525u);
    // Adding cp_system drops bootloader from the line, but the sum still counts all three: 1000 +
    // 500 + 25 = 1525.
    EXPECT_TRUE(logs.Contains("processize:[system,500][cp_system,25]"));
}

TEST(Progress, PercentageLine) {
    Table t;
    // 100 header plus 9900 body bytes; total is overridden in each case.
    FakeImage img("system", 100, 9900, "/tmp/x/sys_img.bin");
    const struct {
        std::int64_t remain;
        std::uint64_t total;
        const char* line; // null: no line at all
    } cases[] = {
        {5001, 10000, "{sys_img.bin-percent files transferred   49%}"},
        {20000, 10000, "{sys_img.bin-percent files transferred   0%}"},
        {-5000, 10000, "{sys_img.bin-percent files transferred   150%}"},
        {0, 0, nullptr},
    };
    for (const auto& c : cases) {
        img.total = c.total;
        TestSupport::LogCapture logs;
        t.mgr.ShowDldImgPer(img, c.remain);
        if (c.line) {
            // Each percentage that is printed takes two log lines.
            EXPECT_EQ(logs.lines().size(), 2u);
            EXPECT_TRUE(logs.Contains(c.line)) << logs.Text();
        } else {
            EXPECT_TRUE(logs.lines().empty());
        }
    }
}
