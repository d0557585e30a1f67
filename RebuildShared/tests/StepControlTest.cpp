/*
 * Tests PkgRgMdSynCtl's step control: step changes, success and failure marks, and the
 * availability rule. That rule needs the previous step to be the predecessor and the success
 * bitmap to hold exactly the earlier steps. Tables of member-function pointers index the named
 * checks by step number, so loops can cover all eight steps. Some cases set fields directly to
 * reach states that no call sequence produces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RebuildShared/PkgRgMdSynCtl.h"
#include "TestSupport/Logging.h"

using RebuildShared::PkgRgMdSynCtl;
using Journal::Level;

namespace {

using Check = int (PkgRgMdSynCtl::*)() const;
using Mark = void (PkgRgMdSynCtl::*)();

// The availability test of step n is at kAvail[n - 1].
const Check kAvail[] = {&PkgRgMdSynCtl::ChkPrSelGenAvail, &PkgRgMdSynCtl::ChkPrSelLoadAvail,
                       &PkgRgMdSynCtl::ChkPreExtAvail,   &PkgRgMdSynCtl::ChkPostExtAvail,
                       &PkgRgMdSynCtl::ChkRegenAvail,    &PkgRgMdSynCtl::ChkReloadAvail,
                       &PkgRgMdSynCtl::ChkTgtSynAvail,   &PkgRgMdSynCtl::ChkDumpRecAvail};
// The current-step test of step n is at kCur[n - 1].
const Check kCur[] = {&PkgRgMdSynCtl::ChkCurStepPrSelGen, &PkgRgMdSynCtl::ChkCurStepPrSelLoad,
                     &PkgRgMdSynCtl::ChkCurStepPreExt,   &PkgRgMdSynCtl::ChkCurStepPostExt,
                     &PkgRgMdSynCtl::ChkCurStepRegen,    &PkgRgMdSynCtl::ChkCurStepReload,
                     &PkgRgMdSynCtl::ChkCurStepTgtSyn,   &PkgRgMdSynCtl::ChkCurStepDumpRec};
// The previous-step test of step n is at kPrev[n].
const Check kPrev[] = {&PkgRgMdSynCtl::ChkPrevStepIdle,    &PkgRgMdSynCtl::ChkPrevStepPrSelGen,
                      &PkgRgMdSynCtl::ChkPrevStepPrSelLoad, &PkgRgMdSynCtl::ChkPrevStepPreExt,
                      &PkgRgMdSynCtl::ChkPrevStepPostExt, &PkgRgMdSynCtl::ChkPrevStepRegen,
                      &PkgRgMdSynCtl::ChkPrevStepReload,  &PkgRgMdSynCtl::ChkPrevStepTgtSyn};

// Lists, in order, the step numbers 1 to 8 whose availability check passes.
std::vector<int> AvailableSteps(const PkgRgMdSynCtl& c) {
    std::vector<int> steps;
    for (int n = 1; n <= 8; ++n)
        if ((c.*kAvail[n - 1])()) steps.push_back(n);
    return steps;
}

TEST(StepControl, ANewControllerIsIdleWithOnlyTheFirstStepAvailable) {
    PkgRgMdSynCtl c;
    EXPECT_EQ(c.GetCurStep(), 0);
    EXPECT_EQ(c.ChkPrevStepIdle(), 1);
    // Only step 1 is available: step_prev 0 is its predecessor, and StepBit(1) - 1 is 0, the empty
    // bitmap.
    EXPECT_EQ(AvailableSteps(c), std::vector<int>{1});
    for (Check cur : kCur) EXPECT_EQ((c.*cur)(), 0);
    EXPECT_EQ(c.GetSucBitMap(), 0);
    EXPECT_EQ(c.GetFailBitMap(), 0);
    EXPECT_EQ(c.GetDumpNeedStepsCnt(), 0);
    EXPECT_EQ(c.GetCargSyncMode(), -1);
    // The step values the controller reports: first 1, pre-extract 3, post-extract 4, last 8.
    EXPECT_EQ(c.GetFirstStepVal(), 1);
    EXPECT_EQ(c.GetPreExtStepVal(), 3);
    EXPECT_EQ(c.GetPostExtStepVal(), 4);
    EXPECT_EQ(c.GetLastStepVal(), 8);
}

// A step is available exactly when the previous step is its predecessor and
// the success bitmap holds every earlier step and nothing else.
TEST(StepControl, AvailabilityFollowsThePreviousStepAndTheExactBitmap) {
    struct Case {
        int step;
        int64_t prev;
        int64_t bitmap;
        int expected;
    };
    // Worked cases: {3, 2, 0x03, 1} passes because prev 2 is 3 - 1 and 0x03 is (1 << 2) - 1. {3,
    // 2, 0x07, 0} fails on step 3's own bit, {3, 2, 0x83, 0} fails on the unrelated bit 7, and {8,
    // 9, 0x7F, 0} fails on the previous step.
    const Case cases[] = {
        {1, 0, 0x00, 1},  {1, 0, 0x01, 0},  {1, 1, 0x00, 0},  {2, 1, 0x01, 1},  {2, 1, 0x00, 0},
        {2, 1, 0x03, 0},  {2, 0, 0x01, 0},  {3, 2, 0x03, 1},  {3, 0, 0x03, 0},  {3, 2, 0x01, 0},
        {3, 2, 0x02, 0},  {3, 2, 0x07, 0},  {3, 2, 0x83, 0},  {4, 3, 0x07, 1},  {4, 3, 0x0F, 0},
        {4, 3, 0x05, 0},  {5, 4, 0x0F, 1},  {5, 5, 0x0F, 0},  {6, 5, 0x1F, 1},  {6, 5, 0x3F, 0},
        {7, 6, 0x3F, 1},  {7, 6, 0x1F, 0},  {8, 7, 0x7F, 1},  {8, 7, 0xFF, 0},  {8, 8, 0x7F, 0},
        {8, 9, 0x7F, 0},
    };
    for (const Case& k : cases) {
        PkgRgMdSynCtl c;
        c.step_prev = k.prev;
        c.step_suc_bitmap = k.bitmap;
        c.step_cur = 42; // the current step is not looked at
        c.step_fail_bitmap = 0xFF; // nor are the failure marks
        EXPECT_EQ((c.*kAvail[k.step - 1])(), k.expected)
            << "step " << k.step << " prev " << k.prev << " bitmap " << k.bitmap;
    }
}

TEST(StepControl, AStepChangeKeepsTheOldStepAsPrevious) {
    PkgRgMdSynCtl c;
    c.SetCurStepVal(1);
    // After two changes step_prev is 1, the predecessor of step 2, but the bitmap still lacks step
    // 1's bit.
    c.SetCurStepVal(2);
    EXPECT_EQ(c.step_prev, 1);
    EXPECT_EQ(c.GetCurStep(), 2);
    EXPECT_EQ(c.ChkPrSelLoadAvail(), 0);
    c.SetPrSelGenSuc();
    EXPECT_EQ(c.ChkPrSelLoadAvail(), 1);

    // Each named setter makes its step current and is seen by its own tests.
    const std::pair<Mark, int> setters[] = {{&PkgRgMdSynCtl::SetCurPostExtStep, 4},
                                            {&PkgRgMdSynCtl::SetCurRegenStep, 5},
                                            {&PkgRgMdSynCtl::SetCurReloadStep, 6},
                                            {&PkgRgMdSynCtl::SetCurTgtSynStep, 7},
                                            {&PkgRgMdSynCtl::SetCurDumpRecStep, 8}};
    // Starts from step 2, so the first setter leaves step_prev at 2. kPrev covers 0 to 7, enough
    // for every earlier step reached here.
    for (const auto& [set, step] : setters) {
        const int64_t before = c.GetCurStep();
        (c.*set)();
        EXPECT_EQ(c.GetCurStep(), step);
        EXPECT_EQ(c.step_prev, before);
        for (int n = 1; n <= 8; ++n) EXPECT_EQ((c.*kCur[n - 1])(), n == step ? 1 : 0) << step << " " << n;
        // Only the previous-step test that matches the old step holds.
        for (int n = 0; n <= 7; ++n) EXPECT_EQ((c.*kPrev[n])(), n == before ? 1 : 0) << step << " " << n;
    }

    // Any value is stored; outside the steps no current-step test holds.
    c.SetCurStepVal(9);
    EXPECT_EQ(c.GetCurStep(), 9);
    for (Check cur : kCur) EXPECT_EQ((c.*cur)(), 0);
    c.SetCurStepVal(3);
    // step_prev records an out-of-range step like any other.
    EXPECT_EQ(c.step_prev, 9);
}

TEST(StepControl, AStepIsEnteredAgainOnlyByWayOfItsPredecessor) {
    PkgRgMdSynCtl c;
    // Step 3 fails on two counts here: step_prev is 0, not 2, and the bitmap is empty.
    c.SetCurStepVal(3); // straight from idle
    EXPECT_EQ(c.ChkPreExtAvail(), 0);

    PkgRgMdSynCtl run;
    run.SetCurStepVal(1);
    run.SetPrSelGenSuc();
    run.SetCurStepVal(2);
    run.SetPrSelLoadSuc();
    run.SetCurStepVal(3);
    EXPECT_EQ(run.ChkPreExtAvail(), 1);
    // Entering step 3 again makes step_prev 3, so that step is no longer available even though the
    // bitmap is unchanged.
    run.SetCurStepVal(3);
    EXPECT_EQ(run.ChkPreExtAvail(), 0);
    run.SetCurStepVal(2);
    // Passing through step 2 restores step_prev to 2, and the bitmap 0x03 still matches.
    run.SetCurStepVal(3);
    EXPECT_EQ(run.ChkPreExtAvail(), 1);
}

TEST(StepControl, AWholeRunEndsWithNoStepAvailable) {
    PkgRgMdSynCtl c;
    const Mark suc[] = {&PkgRgMdSynCtl::SetPrSelGenSuc, &PkgRgMdSynCtl::SetPrSelLoadSuc,
                        &PkgRgMdSynCtl::SetPreExtSuc,   &PkgRgMdSynCtl::SetPostExtSuc,
                        &PkgRgMdSynCtl::SetRegenSuc,    &PkgRgMdSynCtl::SetReloadSuc,
                        &PkgRgMdSynCtl::SetTgtSynSuc,   &PkgRgMdSynCtl::SetDumpRecSuc};
    for (int n = 1; n <= 8; ++n) {
        c.SetCurStepVal(n);
        // Entering step n right after n - 1, with bits for steps 1 to n - 1 set, leaves exactly
        // step n available.
        EXPECT_EQ(AvailableSteps(c), std::vector<int>{n});
        (c.*suc[n - 1])();
    }
    EXPECT_EQ(c.GetSucBitMap(), 0xFF);
    // After step 8 the bitmap is 0xFF and step_prev is 7. Step 8 now fails on its own bit, and
    // every other step fails on the previous-step test.
    EXPECT_TRUE(AvailableSteps(c).empty());
}

TEST(StepControl, MarksSetOneBitAndLogTheMarkedStep) {
    struct Case {
        Mark mark;
        bool success;
        int step;
        const char* line;
    };
    const Case cases[] = {
        {&PkgRgMdSynCtl::SetPrSelGenSuc, true, 1, "Step1, SetPrSelGenSuc"},
        {&PkgRgMdSynCtl::SetPrSelGenFail, false, 1, "Step1, SetPrSelGenFail"},
        {&PkgRgMdSynCtl::SetPrSelLoadSuc, true, 2, "Step2, SetPrSelLoadSuc"},
        {&PkgRgMdSynCtl::SetPrSelLoadFail, false, 2, "Step2, SetPrSelLoadFail"},
        {&PkgRgMdSynCtl::SetPreExtSuc, true, 3, "Step3, SetPreExtSuc"},
        {&PkgRgMdSynCtl::SetPreExtFail, false, 3, "Step3, SetPreExtFail"},
        {&PkgRgMdSynCtl::SetPostExtSuc, true, 4, "Step4, SetPostExtSuc"},
        {&PkgRgMdSynCtl::SetPostExtFail, false, 4, "Step4, SetPostExtFail"},
        {&PkgRgMdSynCtl::SetRegenSuc, true, 5, "Step5, SetRegenSuc"},
        {&PkgRgMdSynCtl::SetRegenFail, false, 5, "Step5, SetRegenFail"},
        {&PkgRgMdSynCtl::SetReloadSuc, true, 6, "Step6, SetReloadSuc"},
        {&PkgRgMdSynCtl::SetReloadFail, false, 6, "Step6, SetReloadFail"},
        {&PkgRgMdSynCtl::SetTgtSynSuc, true, 7, "Step7, SetTgtSynSuc"},
        {&PkgRgMdSynCtl::SetTgtSynFail, false, 7, "Step7, SetTgtSynFail"},
        {&PkgRgMdSynCtl::SetDumpRecSuc, true, 8, "Step8, SetDumpRecSuc"},
        {&PkgRgMdSynCtl::SetDumpRecFail, false, 8, "Step8, SetDumpRecFail"},
    };
    for (const Case& k : cases) {
        PkgRgMdSynCtl c;
        c.SetCurStepVal(6); // the line names the marked step, not the current one
        TestSupport::LogCapture log;
        (c.*k.mark)();
        (c.*k.mark)(); // twice leaves one bit
        // Step n's mark sets bit n - 1; for example, step 3 gives 0x04.
        const int64_t bit = int64_t{1} << (k.step - 1);
        EXPECT_EQ(c.GetSucBitMap(), k.success ? bit : 0) << k.line;
        EXPECT_EQ(c.GetFailBitMap(), k.success ? 0 : bit) << k.line;
        EXPECT_EQ(c.GetCurStep(), 6);
        // Marks touch neither step field; step_prev is 0 from the single change out of idle.
        EXPECT_EQ(c.step_prev, 0);
        // Marks log at info level, one line per call, and both calls write the same line.
        EXPECT_EQ(log.At(Level::Info), (std::vector<std::string>(2, std::string("[PkgRgCtl]    ") + k.line)));
    }
}

TEST(StepControl, AFailureMarkBlocksOnlyThroughTheMissingSuccessBit) {
    PkgRgMdSynCtl c;
    // Steps 1 and 2 are set directly as having succeeded.
    c.step_suc_bitmap = 0x03;
    c.SetCurStepVal(3);
    c.SetPreExtFail();
    EXPECT_EQ(c.ChkPreExtSuc(), 0);
    c.SetCurStepVal(4);
    // Post-extract needs step_prev 3 and bitmap 0x07; with step 3 only failed, the bitmap is still
    // 0x03.
    EXPECT_EQ(c.ChkPostExtAvail(), 0);
    c.SetPreExtSuc();
    EXPECT_EQ(c.ChkPreExtSuc(), 1);
    EXPECT_EQ(c.GetSucBitMap() & 0x04, 0x04);
    EXPECT_EQ(c.GetFailBitMap(), 0x04);
    // The failure bit stays at 0x04, yet it does not block once the success bit is present.
    EXPECT_EQ(c.ChkPostExtAvail(), 1);
}

TEST(StepControl, ResetStartsANewRunButKeepsTheItemsObjectAndTheDumpCount) {
    PkgRgMdSynCtl c;
    // Three increments, which are kept through the reset below.
    for (int i = 0; i < 3; ++i) c.IncDumpNeedStepsCnt();
    c.SetCurStepVal(1);
    c.SetPrSelGenSuc();
    c.SetPrSelGenFail();
    c.SetPrSelGenCfgMasked();
    c.SetPostGenCfgPhase();
    c.FinPostGenCfgPhase();
    c.SetPrSelCfgUpdFlag(1);
    c.SetRegenCfgUpdFlag(1);
    c.SetCargSyncMode(1);
    c.SetDrMdRollCondHit(1);
    c.pkg_rgcfginfo.AppendItem("bootloader", {"blpath", "x"});
    const RebuildShared::PkgRgCfgInfo* items = &c.pkg_rgcfginfo;

    c.reset();
    EXPECT_EQ(c.GetCurStep(), 0);
    EXPECT_EQ(c.ChkPrevStepIdle(), 1);
    EXPECT_EQ(c.GetSucBitMap(), 0);
    EXPECT_EQ(c.GetFailBitMap(), 0);
    EXPECT_EQ(c.cur_gen_cfg_phase, 0);
    EXPECT_EQ(c.gen_cfg_phase_finish_bitmap, 0);
    EXPECT_EQ(c.gen_cfg_phase_mask_bitmap, 0);
    EXPECT_EQ(c.GetPrSelCfgUpdFlag(), 0);
    EXPECT_EQ(c.GetRegenCfgUpdFlag(), 0);
    EXPECT_EQ(c.GetCargSyncMode(), -1);
    EXPECT_EQ(c.GetDrMdRollCondHit(), 0);
    // The same PkgRgCfgInfo object, emptied in place.
    EXPECT_EQ(&c.pkg_rgcfginfo, items);
    EXPECT_TRUE(c.pkg_rgcfginfo.GetCfgKeys().empty());
    EXPECT_EQ(c.GetDumpNeedStepsCnt(), 3);
    // Only its own reset call clears the dump count.
    c.ResetDumpNeedStepsCnt();
    EXPECT_EQ(c.GetDumpNeedStepsCnt(), 0);
}

} // namespace
