// The component's trace setter, its failure dump and the test mode warning.
#include "LoaderCalls/LpcTrace.h"

#include <gtest/gtest.h>

#include "LoaderCalls/LPCCmd.h"
#include "LoaderCalls/LPCInfo.h"
#include "LoaderCalls/LPCRsp.h"
#include "LpcFixture.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ParaArgs.h"

using namespace LoaderCalls;
using namespace LoaderCalls::Testing;

using LpcTraceTest = LpcTest;

TEST_F(LpcTraceTest, SetTraceInfoReadsTheMaskAndTheTestProtocol) {
    SharedDefs::ParaArgs args;
    TestSupport::LogCapture log;
    // A non-hex trace value logs the invalid-hex line and sets the mask to 0, yet TraceFlag still
    // reads 1 afterwards.
    args.trace = "xyz";
    SetTraceInfo(args);
    EXPECT_TRUE(log.Contains("args.trace :xyz invalid hex , trace will be set to 0"));
    EXPECT_EQ(Trace().TraceCfgRawData, 0);
    EXPECT_EQ(Trace().TraceFlag, 1);
    EXPECT_FALSE(Trace().TestModeOn());

    log.clear();
    // Read as hex, "41" turns on TraceCmdFlag and TraceMsgEnable; with the magic test protocol
    // value, test mode goes on.
    args.trace = "41";
    args.test_protocol = std::string(SharedDefs::TestProtocolMagic);
    SetTraceInfo(args);
    EXPECT_EQ(Trace().TraceCmdFlag, 1);
    EXPECT_EQ(Trace().TraceMsgEnable, 1);
    EXPECT_TRUE(Trace().TestModeOn());
    EXPECT_TRUE(log.At(Journal::Level::Error).empty());
    const auto warnings = log.At(Journal::Level::Warning);
    ASSERT_EQ(warnings.size(), 1u) << "an active test mode is always told";
    EXPECT_NE(warnings[0].find("test mode is on"), std::string::npos);
    // The warning reports that the mode is on but never echoes the protocol value.
    EXPECT_EQ(warnings[0].find(SharedDefs::TestProtocolMagic), std::string::npos);
}

// Lowercase hex with two digits per byte and no separators.
TEST_F(LpcTraceTest, TransIsPlainHex) { EXPECT_EQ(trans(Bytes{0x01, 0x02, 0xFF}), "0102ff"); }

TEST_F(LpcTraceTest, DumpAllWithSwitchesOffWritesTwoLines) {
    LPCCmd cmd(owner);
    cmd.Reset();
    LPCRsp rsp(owner);
    rsp.Reset();
    LPCInfo info(owner);
    info.CurCmdSequence = 200;
    info.DldStatus = 7;
    TestSupport::LogCapture log;
    DumpAll(owner.modName, cmd, rsp, info);
    const auto lines = log.lines();
    // With the switches at their load values, DumpAll writes only its own line and the info dump.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("DumpAll:"), std::string::npos);
    EXPECT_NE(lines[1].text.find("LPCInfo Dump:"), std::string::npos);

    // Reset zeroes the sequence and the status but keeps the module name taken from the owner.
    info.Reset();
    EXPECT_EQ(info.CurCmdSequence, 0);
    EXPECT_EQ(info.DldStatus, 0u);
    EXPECT_EQ(info.ModName, "Line7");
}
