// Storage areas: range checks, offsets and their exact log texts.
#include "StoreKinds/StorArea.h"
#include "StoreKinds/StorKinds.h"

#include "Journal/LogMgr.h"
#include "TestSupport/Logging.h"

#include <gtest/gtest.h>

namespace {

using namespace StoreKinds;
using Journal::Level;

// B is the test area's base and E is one past its end, 0x210000.
constexpr int64_t B = 0x200000;
constexpr int64_t E = B + 0x10000;

// Each test starts with the area "EF" at [B, E) and with logging back in its start-up state.
class StorArea : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::ResetLogging();
        Journal::LogMgr::Instance().AddMod(ModName); // as the main component's start-up does
        area.name = "EF";
        area.base_lna = B;
        area.base_size = 0x10000;
    }
    void TearDown() override {
        // ResetLogging leaves named loggers' switches as they are, so a test that muted this one
        // would otherwise leave it off for later tests.
        Journal::LogMgr::Instance().ModLog(ModName).setOn();
        TestSupport::ResetLogging();
    }

    // The one line the call logged, with its level.
    static std::pair<Level, std::string> OnlyLine(const TestSupport::LogCapture& cap) {
        // A count other than one is reported as a failure here, and an empty capture gives a
        // placeholder so the caller's own checks still run.
        const auto lines = cap.lines();
        EXPECT_EQ(lines.size(), 1u);
        if (lines.empty()) return {Level::NotSet, ""};
        return {lines[0].level, lines[0].text};
    }

    SharedDefs::StorResClass area;
};

struct AreaCase {
    const char* what;
    int64_t lna;
    int64_t maxsz;
    int expected;
    Level level;
    const char* text; // after the "[KindLib]    " prefix
};

TEST_F(StorArea, AreaCheck) {
    // The last byte checked is lna + maxsz - 1: B with 0x10001 ends at 0x210000 = E and is
    // refused, while B with length 0 ends at 0x1fffff below the base and is refused, but B + 1
    // with 0 ends at B and passes. Start errors carry two spaces after the comma and end errors
    // one, and the texts are matched exactly.
    const AreaCase cases[] = {
        {"whole area", B, 0x10000, 1, Level::Debug, "ChkExtStorObjAreaLegal 1"},
        {"one byte too long", B, 0x10001, 0, Level::Error,
         "ChkExtStorObjAreaLegal 0, stor EF (200000, 210000), file_end 210000 out of range"},
        {"start at the end", E, 1, 0, Level::Error,
         "ChkExtStorObjAreaLegal 0,  stor EF (200000, 210000), lna_addr 210000 out of range"},
        {"start below", B - 1, 1, 0, Level::Error,
         "ChkExtStorObjAreaLegal 0,  stor EF (200000, 210000), lna_addr 1fffff out of range"},
        {"length not looked at", E - 1, 0xFFFFFFFF, 1, Level::Debug, "ChkExtStorObjAreaLegal 1"},
        {"empty range at the start", B, 0, 0, Level::Error,
         "ChkExtStorObjAreaLegal 0, stor EF (200000, 210000), file_end 1fffff out of range"},
        {"empty range inside", B + 1, 0, 1, Level::Debug, "ChkExtStorObjAreaLegal 1"},
        {"last byte above 32 bits", B, 0xFFFFFFFE, 0, Level::Error,
         "ChkExtStorObjAreaLegal 0, stor EF (200000, 210000), file_end 1001ffffd out of range"},
    };
    // A fresh capture for each case, so OnlyLine sees just that call's line.
    for (const auto& c : cases) {
        TestSupport::LogCapture cap;
        EXPECT_EQ(ChkExtStorObjAreaLegal(&area, c.lna, c.maxsz), c.expected) << c.what;
        const auto [level, text] = OnlyLine(cap);
        EXPECT_EQ(level, c.level) << c.what;
        EXPECT_EQ(text, std::string("[KindLib]    ") + c.text) << c.what;
    }
}

// Without an area the call refuses and logs a bare error line with no area details.
TEST_F(StorArea, AreaCheckWithoutArea) {
    TestSupport::LogCapture cap;
    EXPECT_EQ(ChkExtStorObjAreaLegal(nullptr, B, 1), 0);
    EXPECT_EQ(OnlyLine(cap), std::make_pair(Level::Error, std::string("[KindLib]    ChkExtStorObjAreaLegal 0")));
}

// The area crosses 4 GiB, so addresses must be compared in 64 bits: 0xFFFFFF00 + 0x201 - 1 =
// 0x100000100 is base + size and is refused, and offset 0x180 maps to 0x100000080.
TEST_F(StorArea, AreaAboveFourGiB) {
    area.base_lna = 0xFFFFFF00;
    area.base_size = 0x200;
    TestSupport::LogCapture cap;
    EXPECT_EQ(ChkExtStorObjAreaLegal(&area, 0x100000000LL, 0x100), 1);
    EXPECT_EQ(ChkExtStorObjAreaLegal(&area, 0xFFFFFF00, 0x201), 0);
    // Two calls logged here, so only the last line, the refusal, is checked.
    EXPECT_EQ(cap.lines().back().text,
              "[KindLib]    ChkExtStorObjAreaLegal 0, stor EF (ffffff00, 100000100), file_end 100000100 out of range");
    EXPECT_EQ(GetLNAFrExtStorOffst(area, 0x180), 0x100000080LL);
}

struct OffsetCase {
    int64_t lna;
    int64_t expected;
    Level level;
    const char* text;
};

// Unlike the area check, the end itself is accepted: E gives offset 0x10000, and one byte beyond
// it gives -1. A negative address is printed signed, as -5.
TEST_F(StorArea, OffsetInArea) {
    const OffsetCase cases[] = {
        {B, 0, Level::Debug, "GetExtStorObjOffstFrLNA 0x0"},
        {B + 0x20, 0x20, Level::Debug, "GetExtStorObjOffstFrLNA 0x20"},
        {E, 0x10000, Level::Debug, "GetExtStorObjOffstFrLNA 0x10000"},
        {E + 1, -1, Level::Error, "GetExtStorObjOffstFrLNA  stor EF (200000, 210000), lna_addr 210001 out of range"},
        {B - 1, -1, Level::Error, "GetExtStorObjOffstFrLNA  stor EF (200000, 210000), lna_addr 1fffff out of range"},
        {-5, -1, Level::Error, "GetExtStorObjOffstFrLNA  stor EF (200000, 210000), lna_addr -5 out of range"},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture cap;
        EXPECT_EQ(GetExtStorObjOffstFrLNA(&area, c.lna), c.expected) << c.lna;
        EXPECT_EQ(OnlyLine(cap), std::make_pair(c.level, std::string("[KindLib]    ") + c.text));
    }
    TestSupport::LogCapture cap;
    EXPECT_EQ(GetExtStorObjOffstFrLNA(nullptr, B), -1);
    EXPECT_EQ(OnlyLine(cap), std::make_pair(Level::Error, std::string("[KindLib]    GetExtStorObjOffstFrLNA 0")));
    EXPECT_EQ(GetLNAFrExtStorOffst(area, 0x20), B + 0x20);
}

// With the module logger off, the success line is not logged but the refusal still reaches the
// root logger at error level.
TEST_F(StorArea, MutedLoggerStillReportsRefusals) {
    Journal::LogMgr::Instance().ModLog(ModName).setOff();
    TestSupport::LogCapture cap;
    EXPECT_EQ(ChkExtStorObjAreaLegal(&area, B, 1), 1);
    EXPECT_EQ(ChkExtStorObjAreaLegal(&area, E, 1), 0);
    // ASSERT, so that lines()[0] is never read from an empty capture.
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].level, Level::Error);
}

} // namespace
