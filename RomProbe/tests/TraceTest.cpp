// The trace switches, the trace mask and the byte text of the logs.
#include <regex>

#include "ProbeFixture.h"

namespace RomProbeTest {
namespace {

using TraceSwitches = ProbeLine;

// The eight mask switches as bits 0 to 7.
int Mask() {
    // Bit n of the result comes from bits[n], which assumes each switch holds 0 or 1.
    const auto& t = RomProbe::Trace();
    const int bits[] = {t.TraceCmdFlag,    t.TraceRspData,       t.TraceSendData,  t.TraceTimeFlag,
                        t.TraceCfgRawData, t.TraceDeltaTimeFlag, t.TraceMsgEnable, t.TracePreambleDisable};
    int m = 0;
    for (int n = 0; n < 8; ++n) m |= bits[n] << n;
    return m;
}

TEST_F(TraceSwitches, MaskTexts) {
    struct Case {
        const char* text;
        int mask;
        bool invalid;
    };
    // In these cases only the low eight bits are kept ("100" gives 0 and "1C4" gives 0xC4), "-1"
    // gives 0xFF, and texts that are not hex set 0 and log a warning.
    const std::vector<Case> cases = {
        {"0", 0x00, false},  {"ff", 0xFF, false}, {"0xFF", 0xFF, false}, {" 8 ", 0x08, false},
        {"100", 0x00, false}, {"-1", 0xFF, false}, {"1C4", 0xC4, false}, {"zz", 0x00, true},
        {"", 0x00, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Restoring the switches before each case keeps one case's mask from carrying into the
        // next.
        RestoreTraceSwitches();
        logs.clear();
        args.trace = c.text;
        RomProbe::SetTraceInfo(args);
        EXPECT_EQ(Mask(), c.mask);
        EXPECT_EQ(logs.Contains(std::string("args.trace :") + c.text + " invalid hex , trace will be set to 0"),
                  c.invalid);
    }
    // TraceFlag is still 1 after the last case, even though its text was invalid.
    EXPECT_EQ(RomProbe::Trace().TraceFlag, 1);
}

TEST_F(TraceSwitches, TimeStampsFollowTheirSwitches) {
    // The restored mask has TraceTimeFlag on, so one Info line with a six-decimal time stamp is
    // expected.
    RomProbe::TraceTime("RomProbe");
    const auto lines = logs.At(Journal::Level::Info);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[RomProbe\]    Time:\d+\.\d{6})"))) << lines[0];
    RomProbe::Trace().TraceTimeFlag = 0;
    RomProbe::TraceTime("RomProbe");
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(TraceSwitches, TraceWritesItsMessageAsItStands) {
    // The message is logged as it stands, so a "%s" in it is never expanded.
    RomProbe::Trace().TraceMsgEnable = 0;
    RomProbe::trace("a %s b");
    EXPECT_EQ(logs.At(Journal::Level::Info), std::vector<std::string>{"[RomProbe]    a %s b"});
}

TEST(Trans, TwoLowercaseDigitsPerByte) {
    // Every byte becomes two lowercase hex digits with no separator, and empty input gives an
    // empty string.
    EXPECT_EQ(RomProbe::trans(Bytes{0x00, 0xD3, 0x02, 0x2B}), "00d3022b");
    EXPECT_EQ(RomProbe::trans(Bytes{0x0A}), "0a");
    EXPECT_EQ(RomProbe::trans(Bytes{}), "");
}

} // namespace
} // namespace RomProbeTest
