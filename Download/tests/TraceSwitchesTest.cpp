// The trace mask and the time stamp texts.
#include <gtest/gtest.h>

#include "Download/TraceSwitches.h"
#include "SharedDefs/Constants.h"
#include "TestSupport/Logging.h"

using namespace Download;

namespace {
int Bits() {
    std::atomic<int>* sw[] = {&TraceCmdFlag,   &TraceRspData,       &TraceSendData,  &TraceTimeFlag,
                              &TraceCfgRawData, &TraceDeltaTimeFlag, &TraceMsgEnable, &TracePreambleDisable};
    int bits = 0;
    for (int n = 0; n < 8; ++n) bits |= sw[n]->load() << n;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        TestSupport::LogCapture logs;
        SharedDefs::ParaArgs args;
        args.trace = c.mask;
        SetTraceInfo(args);
        EXPECT_EQ(Bits(), c.bits);
        EXPECT_EQ(TraceFlag.load(), 1);
        EXPECT_EQ(logs.Contains(std::string("args.trace :") + c.mask + " invalid hex , trace will be set to 0"),
                  c.complaint);
    }
    SetTraceInfo(SharedDefs::ParaArgs{});
}

TEST(TraceSwitches, TestProtocolOnlyForTheMagicText) {
    SharedDefs::ParaArgs args;
    args.test_protocol = std::string(SharedDefs::TestProtocolMagic);
    SetTraceInfo(args);
    EXPECT_TRUE(TestProtocolOn());
    args.test_protocol = "qa_fir";
    SetTraceInfo(args);
    EXPECT_FALSE(TestProtocolOn());
}

TEST(TraceSwitches, StampTexts) {
    using namespace std::chrono;
    EXPECT_EQ(TraceTimeText(microseconds(3'500'000)), "Time:3.500000");
    EXPECT_EQ(TraceTimeText(duration_cast<microseconds>(seconds(90000))), "Time:3600.000000");
    const system_clock::time_point wall = sys_days(year(2026) / 12 / 13) + hours(12) + minutes(34) +
                                          seconds(56) + microseconds(789);
    EXPECT_EQ(TraceTimeText(wall), "Time:56.000789");
}

TEST(TraceSwitches, TraceAlwaysWritesAndStampsOnlyWhenAsked) {
    TestSupport::LogCapture logs;
    SetTraceInfo(SharedDefs::ParaArgs{}); // mask 0: no stamps
    trace("", "hello");
    TraceTime("");
    EXPECT_EQ(logs.Count("hello"), 1);
    EXPECT_EQ(logs.Count("Time:"), 0);
    SharedDefs::ParaArgs args;
    args.trace = "8";
    SetTraceInfo(args);
    TraceTime("");
    EXPECT_EQ(logs.Count("Time:"), 1);
    SetTraceInfo(SharedDefs::ParaArgs{});
}
