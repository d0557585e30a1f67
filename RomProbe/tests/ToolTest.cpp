// The romprobe_test program's command line and exit status.
#include <gtest/gtest.h>

#include "RunTool.h"

namespace RomProbeTest {
namespace {

TEST(Tool, CommandLineRefusals) {
    struct Case {
        const char* arguments;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {"", 2, "args exception"},                         // a Linux port needs naming
        {"-p /dev/null --baud fast", 2, "args exception"}, // not an integer
        {"--help", 0, "milliseconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.out.find(c.text), std::string::npos) << run.out;
    }
}

TEST(Tool, FailuresExitNonZeroWithTheResult) {
    // A reset port that cannot be opened: the failure is the reset port's.
    const ToolRun noReset = RunTool("-p /nonexistent/ttyX -r /nonexistent/ttyR");
    EXPECT_EQ(noReset.status, 1);
    EXPECT_NE(noReset.out.find("reset on /nonexistent/ttyR: 0x00001010 com open fail"), std::string::npos)
        << noReset.out;

    // Without -r no reset is tried: the detection port is the one that fails.
    const ToolRun noResetPort = RunTool("-p /nonexistent/ttyX");
    EXPECT_EQ(noResetPort.status, 1);
    EXPECT_NE(noResetPort.out.find("detection on /nonexistent/ttyX: 0x00001010"), std::string::npos)
        << noResetPort.out;

    const ToolRun noPort = RunTool("-p /nonexistent/ttyX -r '' --baud 0x1C200");
    EXPECT_EQ(noPort.status, 1);
    EXPECT_NE(noPort.out.find("detection on /nonexistent/ttyX: 0x00001010"), std::string::npos) << noPort.out;
}

} // namespace
} // namespace RomProbeTest
