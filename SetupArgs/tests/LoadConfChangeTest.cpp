// The change detector between two parses of the top configuration file.
#include <gtest/gtest.h>

#include "LoadTestSupport.h"
#include "SetupArgs/ConfChange.h"
#include "SetupArgs/IniFile.h"

using namespace SetupArgs;
using namespace cfgload_test;

namespace {

// Each call makes a separate parse object, which CfgDiffCls takes for both the old and the new
// file; FirstLoadComparesTheParseWithItself instead passes one object as both.
std::shared_ptr<const IniFile> Parse(const std::string& text) {
    auto f = std::make_shared<IniFile>();
    f->ReadString(text);
    return f;
}

const char* const baseCfg =
    "[agentboot]\nagpath = a.bin\n"
    "[config]\nbaud = 115200\nline_0_com = COM1\nline_12_com = COM13\nline_3_snd_ass_com = COM40\n"
    "snd_ass_port_baud = 115200\n";

// flag is the expected unmatch flag and lines the expected set of changed line indexes.
struct DiffCase {
    const char* name;
    std::string newText;
    int flag;
    std::set<int64_t> lines;
};

class LoadConfChangeTable : public ::testing::TestWithParam<DiffCase> {};

TEST_P(LoadConfChangeTable, FlagAndChangedLines) {
    const DiffCase& c = GetParam();
    CfgDiffCls diff(Parse(baseCfg), Parse(c.newText));
    diff.ConfDiffProc();
    EXPECT_EQ(diff.GetConfUnmatchFlag(), c.flag);
    // A flag of 1 does not always leave the set empty: baud_and_line0 expects {} but
    // assist_baud_and_line0 expects {0}.
    EXPECT_EQ(*diff.GetLineChgInfoSet(), c.lines);
}

// Only the first occurrence of a is replaced. When a is absent, find gives npos and replace throws
// std::out_of_range. With a empty, find gives 0 and nothing is replaced, so the outer call in
// key_in_capitals changes nothing.
std::string Replace(std::string s, const std::string& a, const std::string& b) {
    s.replace(s.find(a), a.size(), b);
    return s;
}

const std::string base = baseCfg;

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadConfChangeTable,
    ::testing::Values(
        DiffCase{"identical", base, 0, {}},
        DiffCase{"two_line_ports", Replace(Replace(base, "COM1\n", "COM7\n"), "COM13", "COM14"), 0, {0, 12}},
        DiffCase{"case_only", Replace(base, "COM1\n", "com1\n"), 0, {0}},
        DiffCase{"key_in_capitals", Replace(Replace(base, "line_0_com = COM1", "LINE_0_COM = COM2"), "", ""), 0,
                 {0}},
        DiffCase{"assist_port", Replace(base, "COM40", "COM41"), 1, {}},
        DiffCase{"added_line_key", base + "line_1_com = COM2\n", 1, {}},
        DiffCase{"baud", Replace(base, "baud = 115200\nline", "baud = 9600\nline"), 1, {}},
        DiffCase{"baud_and_line0", Replace(Replace(base, "baud = 115200\nline", "baud = 9600\nline"), "COM1\n",
                                           "COM2\n"),
                 1, {}},
        DiffCase{"assist_baud_and_line0",
                 Replace(Replace(base, "snd_ass_port_baud = 115200", "snd_ass_port_baud = 1"), "COM1\n", "COM2\n"),
                 1, {0}},
        DiffCase{"earlier_section_and_line0", Replace(Replace(base, "a.bin", "b.bin"), "COM1\n", "COM2\n"), 1, {}},
        DiffCase{"section_added", base + "[test]\n", 1, {}},
        DiffCase{"config_in_other_case", Replace(base, "[config]", "[Config]"), 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only keys the line reader builds are line port keys; anything else that
// changes refuses the reload.
TEST(LoadConfChange, LineKeyNumbersAreDecimalLineIndexes) {
    // Expected: only line_<n>_com with n in decimal, no sign and no leading zero gives n. Three
    // digits, letters, an empty index, the assist port key and other suffixes give -1.
    CfgDiffCls d(Parse(base), Parse(base));
    EXPECT_EQ(d.GetLineKeyNum("line_0_com"), 0);
    EXPECT_EQ(d.GetLineKeyNum("line_31_com"), 31);
    EXPECT_EQ(d.GetLineKeyNum("line_ab_com"), -1);
    EXPECT_EQ(d.GetLineKeyNum("line_a_com"), -1);
    EXPECT_EQ(d.GetLineKeyNum("line_-1_com"), -1);
    EXPECT_EQ(d.GetLineKeyNum("line_05_com"), -1);
    EXPECT_EQ(d.GetLineKeyNum("line_100_com"), -1);
    EXPECT_EQ(d.GetLineKeyNum("line__com"), -1);
    EXPECT_EQ(d.GetLineKeyNum("line_3_snd_ass_com"), -1);
    EXPECT_EQ(d.GetLineKeyNum("line_3_port"), -1);
}

TEST(LoadConfChange, NonDigitAndLongLineKeysAreUnmatches) {
    // Both keys give -1 from GetLineKeyNum, so a change in their values is an unmatch and not a
    // line change, and the failure is logged at debug level.
    for (const char* key : {"line_ab_com", "line_100_com"}) {
        ParaCapture cap;
        const std::string a = std::string("[config]\n") + key + " = COM1\n";
        const std::string b = std::string("[config]\n") + key + " = COM2\n";
        CfgDiffCls diff(Parse(a), Parse(b));
        diff.ConfDiffProc();
        EXPECT_EQ(diff.GetConfUnmatchFlag(), 1) << key;
        EXPECT_TRUE(diff.GetLineChgInfoSet()->empty()) << key;
        EXPECT_TRUE(cap.Has(Journal::Level::Debug, "GetLineKeyNum failed ")) << key;
    }
}

// The info lines are the flag, one line per changed port in old, new order, and then the outcome.
// ConfDiffProc 1 goes with flag 0 here, while SectionSetDifferenceLogsBothLists gives ConfDiffProc
// 0 with flag 1.
TEST(LoadConfChange, LogsEachChangedPortAndTheOutcome) {
    ParaCapture cap;
    CfgDiffCls diff(Parse(base), Parse(Replace(Replace(base, "COM1\n", "COM7\n"), "COM13", "COM14")));
    diff.ConfDiffProc();
    const auto info = cap.Info();
    const std::vector<std::string> want = {"SetConfUnmatchFlag [0] ", "[line_0_com]-> COM1, COM7",
                                           "[line_12_com]-> COM13, COM14", "ConfDiffProc 1"};
    EXPECT_EQ(info, want);
    EXPECT_TRUE(cap.Has(Journal::Level::Debug, "ChkSections set same"));
}

TEST(LoadConfChange, SectionSetDifferenceLogsBothLists) {
    ParaCapture cap;
    CfgDiffCls diff(Parse("[a]\n[b]\n"), Parse("[a]\n"));
    diff.ConfDiffProc();
    EXPECT_EQ(diff.GetConfUnmatchFlag(), 1);
    EXPECT_EQ(cap.Debug(), (std::vector<std::string>{"ChkSections  set old ['a', 'b']",
                                                      "ChkSections  set new ['a']", "ChkSections set diff"}));
    EXPECT_TRUE(cap.Has(Journal::Level::Info, "ConfDiffProc 0"));
}

TEST(LoadConfChange, NoSectionAtAllIsAnUnmatch) {
    ParaCapture cap;
    auto empty = Parse("");
    // An empty parse has no section, so even when it is compared with itself the result is an
    // unmatch.
    CfgDiffCls diff(empty, empty);
    diff.ConfDiffProc();
    EXPECT_EQ(diff.GetConfUnmatchFlag(), 1);
    EXPECT_TRUE(cap.Has(Journal::Level::Debug, "ChkSections sections and items diff"));
}

TEST(LoadConfChange, FirstLoadComparesTheParseWithItself) {
    auto p = Parse(base);
    CfgDiffCls diff(p, p);
    diff.ConfDiffProc();
    EXPECT_EQ(diff.GetConfUnmatchFlag(), 0);
    EXPECT_TRUE(diff.GetLineChgInfoSet()->empty());
}

TEST(LoadConfChange, SecondRunGivesSameResultAndLeavesEarlierSetAlone) {
    CfgDiffCls diff(Parse(base), Parse(Replace(base, "COM1\n", "COM2\n")));
    diff.ConfDiffProc();
    // Each ConfDiffProc run binds a new set. The pointer kept from the first run differs from the
    // later one yet still holds {0}.
    auto first = diff.GetLineChgInfoSet();
    diff.ConfDiffProc();
    EXPECT_NE(first, diff.GetLineChgInfoSet());
    EXPECT_EQ(*first, std::set<int64_t>{0});
    EXPECT_EQ(*diff.GetLineChgInfoSet(), std::set<int64_t>{0});
    EXPECT_EQ(diff.GetConfUnmatchFlag(), 0);
}

TEST(LoadConfChange, UnreadableValueEndsTheComparisonWithItsFailure) {
    // Reading the baud values throws IniError out of ConfDiffProc, and the flag keeps its value 0.
    CfgDiffCls diff(Parse("[config]\nbaud = 5%\n"), Parse("[config]\nbaud = 6%\n"));
    EXPECT_THROW(diff.ConfDiffProc(), IniError);
    EXPECT_EQ(diff.GetConfUnmatchFlag(), 0);
}

} // namespace
