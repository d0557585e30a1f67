// The component's trace mask, its test-protocol switch and its trace lines.
#include <gtest/gtest.h>

#include "Download/TraceSwitches.h"
#include "SharedDefs/Constants.h"
#include "TestSupport/Logging.h"

using namespace Download;

namespace {
// Checks how SetTraceInfo turns the hex trace mask into eight trace switches, enables
// test-protocol mode only for the magic text, and stamps trace times only when the mask asks for
// it. Bits packs the switches back into a mask, switch n as bit n, so each case compares one
// integer.
int Bits() {
    const auto& t = Trace();
    const int sw[] = {t.TraceCmdFlag,    t.TraceRspData,       t.TraceSendData,  t.TraceTimeFlag,
                      t.TraceCfgRawData, t.TraceDeltaTimeFlag, t.TraceMsgEnable, t.TracePreambleDisable};
    int bits = 0;
    for (int n = 0; n < 8; ++n) bits |= sw[n] << n;
    return bits;
}
} // namespace

TEST(TraceSwitches, MaskBitsSetTheEightSwitches) {
    const struct {
        const char* mask;
        int bits;
        bool complaint;
    } cases[] = {
        {"0", 0x00, false},  {"ff", 0xFF, false}, {"0x41", 0x41, false}, {" 0X80 ", 0x80, false},
        {"100", 0x00, false}, {"-1", 0xFF, false}, {"zz", 0x00, true},    {"", 0x00, true},
        {"f_f", 0x00, true},
    };
    // Only the low eight bits count: "100" is 0x100 and sets none, "-1" sets all eight, and text
    // that is not hex sets none and logs a complaint.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        TestSupport::LogCapture logs;
        SharedDefs::ParaArgs args;
        args.trace = c.mask;
        SetTraceInfo(args);
        EXPECT_EQ(Bits(), c.bits);
        // TraceFlag stays 1 whatever the mask, even when the text is invalid.
        EXPECT_EQ(Trace().TraceFlag, 1);
        EXPECT_EQ(logs.Contains(std::string("args.trace :") + c.mask + " invalid hex , trace will be set to 0"),
                  c.complaint);
    }
    // Resets to the default arguments so later tests start with mask 0.
    SetTraceInfo(SharedDefs::ParaArgs{});
}

TEST(TraceSwitches, TestProtocolOnlyForTheMagicText) {
    SharedDefs::ParaArgs args;
    args.test_protocol = std::string(SharedDefs::TestProtocolMagic);
    SetTraceInfo(args);
    EXPECT_TRUE(Trace().TestModeOn());
    args.test_protocol = "qa_fir";
    SetTraceInfo(args);
    EXPECT_FALSE(Trace().TestModeOn());
}

TEST(TraceSwitches, TraceAlwaysWritesAndStampsOnlyWhenAsked) {
    TestSupport::LogCapture logs;
    SetTraceInfo(SharedDefs::ParaArgs{}); // mask 0: no stamps
    trace("", "hello");
    TraceTime("");
    EXPECT_EQ(logs.Count("hello"), 1);
    EXPECT_EQ(logs.Count("Time:"), 0);
    SharedDefs::ParaArgs args;
    // Mask 8 sets bit 3, TraceTimeFlag, which makes TraceTime stamp.
    args.trace = "8";
    SetTraceInfo(args);
    TraceTime("");
    EXPECT_EQ(logs.Count("Time:"), 1);
    SetTraceInfo(SharedDefs::ParaArgs{});
}
