// A protocol component's trace switches: the mask text, the test-protocol
// switch and the time stamp.
#include "SharedDefs/TraceSwitches.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "SharedDefs/Bytes.h"
#include "SharedDefs/Constants.h"
#include "TestSupport/ManualClock.h"

using namespace SharedDefs;

namespace {

// Values lists TraceFlag first, then the eight switches that mask bits 0 to 7 drive, in bit order,
// so a whole state compares in one expectation. For example, mask 0x38 sets bits 3, 4 and 5:
// TraceTimeFlag, TraceCfgRawData and TraceDeltaTimeFlag.
std::array<int, 9> Values(const TraceSwitches& t) {
    return {t.TraceFlag, t.TraceCmdFlag, t.TraceRspData, t.TraceSendData, t.TraceTimeFlag,
            t.TraceCfgRawData, t.TraceDeltaTimeFlag, t.TraceMsgEnable, t.TracePreambleDisable};
}

} // namespace

TEST(TraceSwitches, LoadValuesThenMaskTexts) {
    TraceSwitches t;
    // A default-built set has TraceFlag on and the switches of mask 0x30.
    EXPECT_EQ(Values(t), (std::array<int, 9>{1, 0, 0, 0, 0, 1, 1, 0, 0}));
    EXPECT_FALSE(t.TestModeOn());

    struct Case {
        const char* text;
        bool valid;
        std::array<int, 9> values; // TraceFlag first, then bits 0 to 7
    };
    // Only bits 0 to 7 of the parsed value count: "100" is 0x100, which leaves all eight bits off,
    // and "-1" keeps the low byte 0xFF. Invalid text clears every mask switch and returns false,
    // while TraceFlag stays 1.
    const Case cases[] = {
        {"ff", true, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"1", true, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"80", true, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"0x30", true, {1, 0, 0, 0, 0, 1, 1, 0, 0}},
        {"100", true, {1, 0, 0, 0, 0, 0, 0, 0, 0}}, // bits above 7 are ignored
        {"0", true, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {" 0X80 ", true, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"-1", true, {1, 1, 1, 1, 1, 1, 1, 1, 1}}, // the bits of its two's complement
        {"xyz", false, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"", false, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"f_f", false, {1, 0, 0, 0, 0, 0, 0, 0, 0}}, // no separators between digits
        {"0x_f", false, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starting each case from 0xFF shows the bits an invalid text clears, instead of leaving
        // the previous case's state behind.
        t.SetMask(0xFF); // every case starts from all on
        EXPECT_EQ(t.SetMaskText(c.text), c.valid) << c.text;
        EXPECT_EQ(Values(t), c.values) << c.text;
    }
}

TEST(TraceSwitches, LoadValuesAreTheGivenMask) {
    // The first constructor argument is the mask the switches load with.
    TraceSwitches t(0x38, TraceSwitches::StampStart::FirstStamp);
    EXPECT_EQ(Values(t), (std::array<int, 9>{1, 0, 0, 0, 1, 1, 1, 0, 0}));
}

TEST(TraceSwitches, InvalidMaskLineNamesTheText) {
    EXPECT_EQ(TraceSwitches::InvalidMaskLine("zz"), "args.trace :zz invalid hex , trace will be set to 0");
}

TEST(TraceSwitches, TestModeOnlyForTheMagicText) {
    TraceSwitches t;
    t.SetTestProtocol(std::string(TestProtocolMagic));
    EXPECT_TRUE(t.TestModeOn());
    EXPECT_EQ(t.GetTestProtocol(), TestProtocolMagic);
    // Only the exact magic text turns test mode on; empty text, other words, a change of case or a
    // trailing space all leave it off.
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
    // 102.5 − 100 gives 2.5 s, printed with six decimals.
    EXPECT_EQ(t.TimeStamp(clock), "Time:2.500000");
    clock.Advance(Seconds(86400 + 1.000001));
    // Elapsed is 86403.500001 s; taken modulo 86400 this leaves 3.500001.
    EXPECT_EQ(t.TimeStamp(clock), "Time:3.500001"); // seconds within a day
    // Wall clock: second of the minute.
    t.TraceDeltaTimeFlag = 0;
    const std::string line = *t.TimeStamp(clock);
    EXPECT_EQ(line.rfind("Time:", 0), 0u);
    // In wall-clock mode the stamp ends in six decimals: the '.' plus six digits make 7
    // characters.
    EXPECT_EQ(line.size() - line.find('.'), 7u) << line;
}

TEST(TraceSwitches, FirstStampStartsTheCountWhateverTheSwitches) {
    TestSupport::ManualClock clock(Seconds(100));
    // Under FirstStamp, the first call takes the start even with every switch off.
    TraceSwitches t(0, TraceSwitches::StampStart::FirstStamp);
    EXPECT_EQ(t.TimeStamp(clock), std::nullopt); // all off: no line, but the start is taken
    clock.Advance(Seconds(4));
    t.SetMask(0x28); // time lines, relative
    // Mask 0x28 turns on bit 3 (time lines) and bit 5 (relative), and 104 − 100 gives 4 s.
    EXPECT_EQ(t.TimeStamp(clock), "Time:4.000000");

    // The other rule ignores stamps taken while relative stamps are off.
    TraceSwitches w(0, TraceSwitches::StampStart::WhileDelta);
    // Under WhileDelta this call, made with relative stamps off, fixes no start.
    EXPECT_EQ(w.TimeStamp(clock), std::nullopt);
    clock.Advance(Seconds(4));
    w.SetMask(0x28);
    // The start is taken by this first call with relative stamps on, so it reads zero.
    EXPECT_EQ(w.TimeStamp(clock), "Time:0.000000");
}

TEST(TraceSwitches, StampTexts) {
    using namespace std::chrono;
    EXPECT_EQ(TraceTimeText(microseconds(3'500'000)), "Time:3.500000");
    // 90000 s modulo 86400 leaves 3600.
    EXPECT_EQ(TraceTimeText(duration_cast<microseconds>(seconds(90000))), "Time:3600.000000");
    const system_clock::time_point wall = sys_days(year(2026) / 12 / 13) + hours(12) + minutes(34) +
                                          seconds(56) + microseconds(789);
    // A wall time keeps only the second of the minute and its microseconds.
    EXPECT_EQ(TraceTimeText(wall), "Time:56.000789");
}

TEST(TraceSwitches, TransIsTwoLowercaseDigitsPerByte) {
    EXPECT_EQ(ProtocolTrace::trans(Bytes{0x00, 0xD3, 0x02, 0x2B}), "00d3022b");
    EXPECT_EQ(ProtocolTrace::trans(Bytes{}), "");
}

// One thread alternates the mask and the test protocol 2000 times while this one keeps reading
// switches, stamps and the protocol text until the setter ends.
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
