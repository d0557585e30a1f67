// The run-time configuration message, its result, and its filling from the
// run parameters.
#include "HostMsgs/RunTmCtl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "HostMsgs/RunTmCtlPara.h"
#include "SharedDefs/CellWriter.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/TransPara.h"
#include "TestSupport/Logging.h"

using namespace HostMsgs;
using SharedDefs::Bytes;

namespace {

// Tests the run-time configuration message's bytes, its range refusals, the result verdict and the
// filling from run parameters. Record builds a record with the run-time enable set and the given
// element enables, which the setters reduce to bit 0. The Params fixture gives args a fresh
// transfer-parameter object and binds A to its association parameters, which GetPrRunTmCtlPara
// reads.
PrRunTmCtlParaCls Record(int chipEn, int boardEn) {
    PrRunTmCtlParaCls r;
    r.SetRunTmCtlEn(1);
    r.SetChipCtlParaEn(chipEn);
    r.SetBoardCtlParaEn(boardEn);
    return r;
}

} // namespace

TEST(RunTmCtl, MessageBytes) {
    struct Case {
        const char* name;
        std::function<void(PrRunTmCtlParaCls&)> fill;
        int chipEn, boardEn;
        Bytes wire;
    };
    // Chip byte is verify 1 + (CP 1 << 1) = 0x03 with AP 4; board is I/O 1, a flag byte of need 1
    // + (level 1 << 1) = 0x03, and GPIO 5.
    auto full = [](PrRunTmCtlParaCls& r) {
        r.GetChipCtl().SetAPFlhSize(4);
        r.GetChipCtl().SetCPFlhSize(1);
        r.GetChipCtl().SetVerifyFlhSzNeed(1);
        r.GetBoardCtl().SetPwrIO18Or33(1);
        r.GetBoardCtl().GetExfFlhDldCtl().SetExtFlhDldCtl(1, 5, 1);
        r.GetBoardCtl().GetExfFlhDldCtl().SetExtFlhFreqSeq(0);
    };
    // A fresh board element has GPIO level 1, so its flag byte is 0x02. CP 127 shifts to 0xFE.
    // Verify 2 and sequence 2 have bit 0 clear, and sequence 3 adds 0x04, giving 0x06.
    const Case cases[] = {
        {"both elements", full, 1, 1, {0x20, 0x02, 0x03, 0x04, 0x21, 0x03, 0x01, 0x03, 0x05}},
        {"chip only", full, 1, 0, {0x20, 0x02, 0x03, 0x04}},
        {"board only", full, 0, 1, {0x21, 0x03, 0x01, 0x03, 0x05}},
        {"neither", full, 0, 0, {}},
        {"enable 2 is 0, 3 is 1", full, 2, 3, {0x21, 0x03, 0x01, 0x03, 0x05}},
        {"fresh board element: GPIO level 1", [](PrRunTmCtlParaCls& r) { r.GetBoardCtl().SetPwrIO18Or33(0); }, 0, 1,
         {0x21, 0x03, 0x00, 0x02, 0x00}},
        {"CP 127 MB", [](PrRunTmCtlParaCls& r) { r.GetChipCtl().SetCPFlhSize(127); }, 1, 0, {0x20, 0x02, 0xFE, 0x00}},
        {"verify 2 sends bit 0 clear", [](PrRunTmCtlParaCls& r) { r.GetChipCtl().SetVerifyFlhSzNeed(2); }, 1, 0,
         {0x20, 0x02, 0x00, 0x00}},
        {"AP 255 MB", [](PrRunTmCtlParaCls& r) { r.GetChipCtl().SetAPFlhSize(255); }, 1, 0, {0x20, 0x02, 0x00, 0xFF}},
        {"frequency sequence 2 and 3",
         [](PrRunTmCtlParaCls& r) { r.GetBoardCtl().GetExfFlhDldCtl().SetExtFlhFreqSeq(2); }, 0, 1,
         {0x21, 0x03, 0x00, 0x02, 0x00}},
        {"frequency sequence 3",
         [](PrRunTmCtlParaCls& r) { r.GetBoardCtl().GetExfFlhDldCtl().SetExtFlhFreqSeq(3); }, 0, 1,
         {0x21, 0x03, 0x00, 0x06, 0x00}},
    };
    for (const Case& c : cases) {
        PrRunTmCtlParaCls r = Record(c.chipEn, c.boardEn);
        c.fill(r);
        EXPECT_EQ(r.to_bytes(), c.wire) << c.name;
    }
    // Lenth is set only when to_bytes runs.
    ChipCtlParaCls chip;
    EXPECT_EQ(chip.Lenth, 0);
    chip.to_bytes();
    EXPECT_EQ(chip.Lenth, 2);
}

TEST(RunTmCtl, ValuesThatDoNotFitAreRefused) {
    // CP is checked against its bit width before the shift, so 128 and -1 throw; the other values
    // are too large for a byte.
    const std::pair<const char*, std::function<void(PrRunTmCtlParaCls&)>> cases[] = {
        {"CP 128 MB", [](PrRunTmCtlParaCls& r) { r.GetChipCtl().SetCPFlhSize(128); }},
        {"CP -1", [](PrRunTmCtlParaCls& r) { r.GetChipCtl().SetCPFlhSize(-1); }},
        {"AP 256 MB", [](PrRunTmCtlParaCls& r) { r.GetChipCtl().SetAPFlhSize(256); }},
        {"I/O voltage 256", [](PrRunTmCtlParaCls& r) { r.GetBoardCtl().SetPwrIO18Or33(256); }},
        {"GPIO 256", [](PrRunTmCtlParaCls& r) { r.GetBoardCtl().GetExfFlhDldCtl().SetExtFlhDldCtl(1, 256, 1); }},
    };
    for (const auto& [name, fill] : cases) {
        PrRunTmCtlParaCls r = Record(1, 1);
        fill(r);
        EXPECT_THROW(r.to_bytes(), SharedDefs::CellRangeError) << name;
    }
}

TEST(RunTmCtl, ResultVerdict) {
    using SharedDefs::ParameterError;
    using SharedDefs::RunTmCtlParaVerifyErr;
    struct Case {
        Bytes result;
        int verdict;
    };
    // Only the length and bit 0 matter: 0x07 and trailing 0xFF pass, 0x06 fails verification, and
    // lengths 3, 5 and 0 are ParameterError.
    const Case cases[] = {
        {{0x01, 0, 0, 0}, 0},
        {{0x07, 0, 0, 0}, 0},
        {{0x01, 0xFF, 0xFF, 0xFF}, 0},
        {{0x06, 0, 0, 0}, RunTmCtlParaVerifyErr},
        {{0x01, 0, 0}, ParameterError},
        {{0x01, 0, 0, 0, 0}, ParameterError},
        {{}, ParameterError},
    };
    for (const Case& c : cases) {
        PrRunTmCtlResultCls r;
        r.from_bytes(c.result);
        EXPECT_EQ(r.VerifyPrRunTmCtlRst(), c.verdict) << testing::PrintToString(c.result);
    }
    PrRunTmCtlResultCls r;
    r.from_bytes(Bytes{0x06, 0, 0, 0});
    EXPECT_EQ(r.ChipCtlParaSuc, 1);
    EXPECT_EQ(r.BoardCtlParaSuc, 1);
    // Reset before the empty parse, since from_bytes on no bytes leaves the bits untouched.
    r = PrRunTmCtlResultCls();
    r.from_bytes(Bytes{});
    EXPECT_EQ(r.RunTmCtlSuc + r.ChipCtlParaSuc + r.BoardCtlParaSuc, 0);
}

namespace {

struct Params {
    SharedDefs::ParaArgs args;
    SharedDefs::TrAssoParaClass& A;
    // The shared pointer is assigned inside the initializer, so A binds to the object that args
    // now holds.
    Params() : A((args.tTransPara = std::make_shared<SharedDefs::TransParaClass>())->GetAssoPara()) {}
};

} // namespace

TEST(RunTmCtlPara, FilledFromTheRunParameters) {
    Params p;
    p.A.pr_runtime_ctrl_en = 1;
    p.A.chip_ctl_para_en = 1;
    p.A.board_ctl_para_en = 1;
    // 0x400000 and 0x100000 bytes become 4 and 1 MB, giving the same bytes as the full message
    // case.
    p.A.ap_flash_size = 0x400000;
    p.A.cp_flash_size = 0x100000;
    p.A.verify_flash_size_need = 1;
    p.A.io_vol_18_or_33 = 1;
    p.A.ext_flash_pwrctl_need = 1;
    p.A.ext_flash_pwrctl_gpio = 5;
    PrRunTmCtlParaCls r;
    EXPECT_EQ(GetPrRunTmCtlPara(p.args, r), 0);
    EXPECT_EQ(r.GetRunTmCtlEn(), 1);
    EXPECT_EQ(r.to_bytes(), (Bytes{0x20, 0x02, 0x03, 0x04, 0x21, 0x03, 0x01, 0x03, 0x05}));

    // Whole MB, remainders dropped.
    p.A.ap_flash_size = 0x180000;
    p.A.cp_flash_size = 0;
    PrRunTmCtlParaCls half;
    EXPECT_EQ(GetPrRunTmCtlPara(p.args, half), 0);
    // 0x180000 bytes is 1.5 MB, stored as 1.
    EXPECT_EQ(half.GetChipCtl().ApFlhSz, 1);
    EXPECT_EQ(half.GetChipCtl().CpFlhSz, 0);
}

TEST(RunTmCtlPara, EnablesAndRefusals) {
    using SharedDefs::ParameterError;
    struct Case {
        const char* name;
        std::int64_t runEn, chipEn, boardEn, ap, cp;
        int result;
        std::int64_t recRunEn, recChipEn, recBoardEn, recApMb;
    };
    // With the run-time enable off or a refusal, the record stays zeroed. With chip off the sizes
    // are never read, so oversized values pass. 0xFF00000 is 255 MB and 0x7F00000 is 127 MB, both
    // accepted, while 256 MB and 128 MB are refused.
    const Case cases[] = {
        {"not enabled", 0, 1, 1, 0x400000, 0x100000, 0, 0, 0, 0, 0},
        {"enabled, no element", 1, 0, 0, 0x400000, 0x100000, 0, 1, 0, 0, 0},
        {"enable 2 stored as is", 2, 1, 0, 0x400000, 0x100000, 0, 2, 1, 0, 4},
        {"chip off: sizes not read", 1, 0, 1, 0x10000000, 0x8000000, 0, 1, 0, 1, 0},
        {"AP 255 MB", 1, 1, 0, 0xFF00000, 0x100000, 0, 1, 1, 0, 255},
        {"AP 256 MB", 1, 1, 0, 0x10000000, 0x100000, ParameterError, 0, 0, 0, 0},
        {"CP 127 MB", 1, 1, 0, 0x400000, 0x7F00000, 0, 1, 1, 0, 4},
        {"CP 128 MB", 1, 1, 0, 0x400000, 0x8000000, ParameterError, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Params p;
        p.A.pr_runtime_ctrl_en = c.runEn;
        p.A.chip_ctl_para_en = c.chipEn;
        p.A.board_ctl_para_en = c.boardEn;
        p.A.ap_flash_size = c.ap;
        p.A.cp_flash_size = c.cp;
        PrRunTmCtlParaCls r;
        TestSupport::LogCapture log;
        EXPECT_EQ(GetPrRunTmCtlPara(p.args, r), c.result) << c.name;
        EXPECT_EQ(r.RunTmCtlEn, c.recRunEn) << c.name;
        EXPECT_EQ(r.ChipCtlParaEn, c.recChipEn) << c.name;
        EXPECT_EQ(r.BoardCtlParaEn, c.recBoardEn) << c.name;
        EXPECT_EQ(r.GetChipCtl().ApFlhSz, c.recApMb) << c.name;
        // Exactly one error line when the record is refused, none otherwise.
        EXPECT_EQ(log.At(Journal::Level::Error).size(), c.result ? 1u : 0u) << c.name;
        // Each call logs its enabled or not-enabled debug line once.
        EXPECT_EQ(log.Count(c.runEn ? "pr_runtime_ctrl_en enabled" : "pr_runtime_ctrl_en not enabled"), 1) << c.name;
    }

    SharedDefs::ParaArgs bare;
    PrRunTmCtlParaCls r;
    TestSupport::LogCapture log;
    // With no transfer-parameter object the call is refused, and the error line carries the
    // component's tag.
    EXPECT_EQ(GetPrRunTmCtlPara(bare, r), ParameterError);
    EXPECT_TRUE(log.Contains("[HostMsgs]    GetPrRunTmCtlPara args.tTransPara attr not exist"));
}
