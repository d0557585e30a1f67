// A protocol component's trace switches: the mask text, the test-protocol
// switch and the time stamp.
#include "SharedDefs/TraceSwitches.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "SharedDefs/Constants.h"
#include "TestSupport/ManualClock.h"

using namespace SharedDefs;

namespace {

std::array<int, 9> Values(const TraceSwitches& t) {
    return {t.TraceFlag, t.TraceCmdFlag, t.TraceRspData, t.TraceSendData, t.TraceTimeFlag,
            t.TraceCfgRawData, t.TraceDeltaTimeFlag, t.TraceMsgEnable, t.TracePreambleDisable};
}

} // namespace

TEST(TraceSwitches, LoadValuesThenMaskTexts) {
    TraceSwitches t;
    EXPECT_EQ(Values(t), (std::array<int, 9>{1, 0, 0, 0, 0, 1, 1, 0, 0}));
    EXPECT_FALSE(t.TestModeOn());

    struct Case {
        const char* text;
        bool valid;
        std::array<int, 9> values; // TraceFlag first, then bits 0 to 7
    };
    const Case cases[] = {
        {"ff", true, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"1", true, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"80", true, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"0x30", true, {1, 0, 0, 0, 0, 1, 1, 0, 0}},
        {"100", true, {1, 0, 0, 0, 0, 0, 0, 0, 0}}, // bits above 7 are ignored
        {"0", true, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"xyz", false, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"", false, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        t.SetMask(0xFF); // every case starts from all on
        EXPECT_EQ(t.SetMaskText(c.text), c.valid) << c.text;
        EXPECT_EQ(Values(t), c.values) << c.text;
    }
}

TEST(TraceSwitches, TestModeOnlyForTheMagicText) {
    TraceSwitches t;
    t.SetTestProtocol(std::string(TestProtocolMagic));
    EXPECT_TRUE(t.TestModeOn());
    EXPECT_EQ(t.GetTestProtocol(), TestProtocolMagic);
    for (const char* other : {"", "0", "QA_FIRE", "qa_fire "}) {
        t.SetTestProtocol(other);
        EXPECT_FALSE(t.TestModeOn()) << other;
    }
}

TEST(TraceSwitches, TimeStampCountsFromTheFirstDeltaCall) {
    TestSupport::ManualClock clock(Seconds(100));
    TraceSwitches t;
    // Time lines off: the start is still fixed by the first call.
    EXPECT_EQ(t.TimeStamp(clock), std::nullopt);
    clock.Advance(Seconds(2.5));
    t.TraceTimeFlag = 1;
    EXPECT_EQ(t.TimeStamp(clock), "Time:2.500000");
    clock.Advance(Seconds(86400 + 1.000001));
    EXPECT_EQ(t.TimeStamp(clock), "Time:3.500001"); // seconds within a day
    // Wall clock: second of the minute.
    t.TraceDeltaTimeFlag = 0;
    const std::string line = *t.TimeStamp(clock);
    EXPECT_EQ(line.rfind("Time:", 0), 0u);
    EXPECT_EQ(line.size() - line.find('.'), 7u) << line;
}

TEST(TraceSwitches, OneLineSetsWhileOthersRead) {
    TraceSwitches t;
    TestSupport::ManualClock clock;
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        for (int i = 0; i < 2000; ++i) {
            t.SetMaskText(i % 2 ? "ff" : "0");
            t.SetTestProtocol(i % 2 ? std::string(TestProtocolMagic) : "");
        }
        stop = true;
    });
    int seen = 0;
    while (!stop) {
        seen += t.TraceCmdFlag + t.TestModeOn();
        (void)t.TimeStamp(clock);
        (void)t.GetTestProtocol();
    }
    setter.join();
    EXPECT_GE(seen, 0);
}
