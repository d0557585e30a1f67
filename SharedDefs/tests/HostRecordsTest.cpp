// The host's per-call records and the load-step record.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SharedDefs/HostRecords.h"

using namespace SharedDefs;

// Every update adds to the total, but the map keeps only the last size per name: 100 then 40 give
// a total of 140 and a map entry of 40.
TEST(DldInfoClass, TotalCountsEveryUpdateWhileTheMapKeepsTheLatest) {
    DldInfoClass d;
    EXPECT_EQ(d.total_dld_size, 0);
    EXPECT_TRUE(d.dld_size_dict.empty());
    EXPECT_EQ(d.GetImgDldSizeSelected({}), 0);
    EXPECT_EQ(d.GetImgDldSizeSelected({"system"}), 0);

    d.UpdImgDldSize("system", 100);
    d.UpdImgDldSize("system", 40);
    EXPECT_EQ(d.dld_size_dict.at("system"), 40);
    EXPECT_EQ(d.total_dld_size, 140);
}

TEST(DldInfoClass, SelectedSumFollowsTheListAndResetClearsAll) {
    DldInfoClass d;
    d.UpdImgDldSize("bootloader", 10);
    d.UpdImgDldSize("system", 20);
    // The sum follows the list as given: "system" twice counts 20 + 20, and the unknown
    // "flexfile0" adds 0, making 40.
    EXPECT_EQ(d.GetImgDldSizeSelected({"system", "system", "flexfile0"}), 40);
    EXPECT_EQ(d.GetImgDldSizeSelected({"bootloader", "system"}), 30);

    d.reset();
    EXPECT_EQ(d.total_dld_size, 0);
    EXPECT_TRUE(d.dld_size_dict.empty());
}

TEST(QueryAgDldClass, ValidOnlyWhileTheAgentRuns) {
    QueryAgDldClass q;
    EXPECT_EQ(q.GetAgDldValid(), 0);
    // Valid only while the status equals AgDownloadStatus; any other value, such as 7, or a reset,
    // reads as invalid.
    q.AgDownloadStatusVar = AgDownloadStatus;
    EXPECT_EQ(q.GetAgDldValid(), 1);
    q.AgDownloadStatusVar = 7;
    EXPECT_EQ(q.GetAgDldValid(), 0);
    q.AgDownloadStatusVar = AgDownloadStatus;
    q.reset();
    EXPECT_EQ(q.GetAgDldValid(), 0);
}

TEST(WrapCallCtxClass, StartsEmptyAndKeepsItsOwnResponseCopy) {
    WrapCallCtxClass w;
    EXPECT_TRUE(w.CmdStr.empty());
    EXPECT_TRUE(w.GetCallParaBytes().empty());
    EXPECT_TRUE(w.GetCallRspBytes().empty());

    std::vector<std::uint8_t> buf{1, 2, 3};
    w.SetCallRspBytes(buf);
    // Changing the caller's buffer after the set must not change what the record returns.
    buf[0] = 9;
    EXPECT_EQ(w.GetCallRspBytes(), (HostBytes{1, 2, 3}));

    w.SetCmdStr("FetchChipId");
    EXPECT_EQ(w.CmdStr, "FetchChipId");

    Rst2DldInfoClass r;
    EXPECT_TRUE(r.GetAssSndPortCmdRspStr().empty());
}

// ---- Load-step record ------------------------------------------------------

class LdCallParaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Routes the record's log lines into `lines` as (isError, text) pairs; TearDown clears the
        // sink so that no later test writes into a destroyed fixture.
        LdCallParaClass::Sink() = [this](bool isError, const std::string& line) {
            lines.emplace_back(isError, line);
        };
    }
    void TearDown() override { LdCallParaClass::Sink() = nullptr; }

    int ErrorLines(const std::string& text) const {
        int n = 0;
        // Counts only error lines equal to the whole text.
        for (const auto& [err, line] : lines) n += (err && line == text);
        return n;
    }

    std::vector<std::pair<bool, std::string>> lines;
};

TEST_F(LdCallParaTest, NewRecordIsRefusedAndHasNoStep) {
    LdCallParaClass r;
    EXPECT_EQ(r.ChkParaAssValid(), 0);
    EXPECT_EQ(r.TestAndSetP2ILdStat(), 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_pair(false, std::string(" TestAndSetP2ILdStat Entry")));
    // With no step selected the load is refused, logging its entry line and then an error that
    // names step 0.
    EXPECT_EQ(lines[1], std::make_pair(true, std::string(" TestAndSetP2ILdStat p2iload_cur_step 0 err")));

    // Assigning this parameter kind still leaves the record invalid.
    r.cur_assigned_para = LdCallParaClass::update_real_chipinfo_ass_para;
    EXPECT_EQ(r.ChkParaAssValid(), 0);
}

TEST_F(LdCallParaTest, InternalEmptyIsAcceptedSilentlyAndNeverCounted) {
    LdCallParaClass r;
    r.SetInterEmptyAssPara();
    r.SetP2IPrSelGenLdStep();
    EXPECT_EQ(r.ChkParaAssValid(), 1);
    // An internal empty record accepts every load, logs nothing and counts nothing, even with a
    // step selected.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.TestAndSetP2ILdStat(), 1);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(r.p2iload_prselgen_hitcnt, 0);
    EXPECT_EQ(r.ChkP2IPrepLdStep() + r.ChkP2IPrSelGenLdStep() + r.ChkP2IPkgRgLdStep(), 0);
}

TEST_F(LdCallParaTest, PrepareStepMayRepeatWithAnErrorMark) {
    LdCallParaClass r;
    r.SetP2ICallAssPara();
    r.SetP2IPrepLdStep();
    EXPECT_EQ(r.TestAndSetP2ILdStat(), 1);
    EXPECT_EQ(r.p2iload_prepstep_hitcnt, 1);
    EXPECT_EQ(r.p2iload_prepstep_hiterr, 0);
    // Repeats of the prepare step are still accepted, but each one logs an error: three loads give
    // hitcnt 3 and two error lines.
    EXPECT_EQ(r.TestAndSetP2ILdStat(), 1);
    EXPECT_EQ(r.TestAndSetP2ILdStat(), 1);
    EXPECT_EQ(r.p2iload_prepstep_hitcnt, 3);
    // hiterr is a mark set to 1, not a count of the repeats.
    EXPECT_EQ(r.p2iload_prepstep_hiterr, 1);
    EXPECT_EQ(ErrorLines(" TestAndSetP2ILdStat prepare_step err"), 2);
    EXPECT_EQ(r.ChkP2IPrepLdStep(), 1);

    // A new step keeps the prepare count and counts its own load.
    r.SetP2IPrSelGenLdStep();
    EXPECT_EQ(r.TestAndSetP2ILdStat(), 1);
    EXPECT_EQ(r.p2iload_prselgen_hitcnt, 1);
    EXPECT_EQ(r.p2iload_prepstep_hitcnt, 3);
}

// Member pointers let one loop body select each step and read that step's own counters.
struct OnceStep {
    void (LdCallParaClass::*select)();
    int LdCallParaClass::*hitcnt;
    int LdCallParaClass::*hiterr;
    const char* err;
};

TEST_F(LdCallParaTest, SelectionAndRegenerationStepsLoadOnceUntilReset) {
    const OnceStep steps[] = {
        {&LdCallParaClass::SetP2IPrSelGenLdStep, &LdCallParaClass::p2iload_prselgen_hitcnt,
         &LdCallParaClass::p2iload_prselgen_hiterr, " TestAndSetP2ILdStat prsel_gen_step err"},
        {&LdCallParaClass::SetP2IPkgRgLdStep, &LdCallParaClass::p2iload_pkgregen_hitcnt,
         &LdCallParaClass::p2iload_pkgregen_hiterr, " TestAndSetP2ILdStat pkgregen_step err"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.err);
        LdCallParaClass r;
        r.SetP2ICallAssPara();
        (r.*s.select)();
        EXPECT_EQ(r.TestAndSetP2ILdStat(), 1);
        // The second load of a once-only step is refused: both loads are counted (2), the mark is
        // set (1), and one error line is logged.
        EXPECT_EQ(r.TestAndSetP2ILdStat(), 0);
        EXPECT_EQ(r.*s.hitcnt, 2);
        EXPECT_EQ(r.*s.hiterr, 1);
        EXPECT_EQ(ErrorLines(s.err), 1);

        r.SetP2ILdPrepLogPend();
        r.SetP2IPrSelLoadChged();
        // Reset must clear the counters and both pending flags as well, leaving the same state as
        // a freshly built record.
        r.__reset__();
        const LdCallParaClass fresh;
        EXPECT_EQ(r.cur_assigned_para, fresh.cur_assigned_para);
        EXPECT_EQ(r.p2iload_cur_step, fresh.p2iload_cur_step);
        EXPECT_EQ(r.*s.hitcnt, 0);
        EXPECT_EQ(r.*s.hiterr, 0);
        EXPECT_EQ(r.ChkP2ILdPrepLogPend(), 0);
        EXPECT_EQ(r.ChkP2IPrSelLoadChged(), 0);

        r.SetP2ICallAssPara();
        (r.*s.select)();
        // After the reset the same step loads once more.
        EXPECT_EQ(r.TestAndSetP2ILdStat(), 1);
    }
}

TEST_F(LdCallParaTest, CallingRecordWithoutStepIsRefusedUncounted) {
    LdCallParaClass r;
    r.SetP2ICallAssPara();
    EXPECT_EQ(r.ChkParaAssValid(), 1);
    // The record is valid but has no step, so the load is refused and no step's counter moves.
    EXPECT_EQ(r.TestAndSetP2ILdStat(), 0);
    EXPECT_EQ(r.p2iload_prepstep_hitcnt + r.p2iload_prselgen_hitcnt + r.p2iload_pkgregen_hitcnt, 0);
}
