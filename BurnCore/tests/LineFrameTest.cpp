// The per-line frame as each device command runs it: the exact result lines
// (refusal, non-zero answer, failure, success), the kinds of failure the
// connection commands tell apart, and the release of the line on every path.
#include <gtest/gtest.h>

#include <climits>

#include "BurnCore/DoMain.h"
#include "BurnCore/UserBreak.h"
#include "front/CallFrame.h"
#include "front/FailureNote.h"
#include "setup/Utilities.h"
#include "FrontFakes.h"
#include "SharedDefs/UserBreak.h"

using namespace FrontTest;
using BurnCore::do_main;
using Journal::Level;
using SharedDefs::CmdArgs;

namespace {

struct FrameTexts {
    std::string cmd;
    std::string msgName;    // first word of "failed" and "except"
    std::string finishText; // success line, "" for none
    bool unlockFinish;      // burn's "tProductLine.UnLockLine finish"
};

const std::vector<FrameTexts>& Commands() {
    static const std::vector<FrameTexts> cmds{
        {"burn", "burn", "", true},
        {"burnone", "burn", "", false},
        {"burnag", "burn", "", false},
        {"query_agdld", "query_agdld", "", false},
        {"rst2dldboot", "rst2dldboot", "", false},
        {"detect", "detect", "", false},
        {"getdldinfo", "getdldinfo", "", false},
        {"memread", "memread", "memread finish", false},
        {"memwrite", "memwrite", "memwrite finish", false},
        {"extstor_read", "extstor_read", "extstor_read finish", false},
        {"extstor_erase", "extstor_erase", "extstor_erase finish", false},
        {"flasherase", "flasherase", "flasherase finish", false},
        {"turn_blsecdld", "turn_blsecdld", "turn_blsecdld finish", false},
        {"sysreset", "sysreset", "sysreset finish", false},
        {"termode", "termode", "termode finish", false},
        {"runtmcfg", "runtmcfg", "runtmcfg finish", false},
        {"flash_uuid_rd", "flash_uuid_rd", "flash_uuid_rd finish", false},
        {"efuseread", "efuseread", "", false},
        {"efuseburn", "efuseburn", "", false},
    };
    return cmds;
}

// A host record with every field any device command needs.
CmdArgs FullRecord(std::int64_t lineid) {
    CmdArgs c;
    c.lineid = lineid;
    c.imgtype = "system";
    c.tQueryAgDld = std::make_shared<SharedDefs::QueryAgDldClass>();
    c.tRst2DldInfo = std::make_shared<SharedDefs::Rst2DldInfoClass>();
    c.tdldinfo = std::make_shared<SharedDefs::DldInfoClass>();
    c.memaddr = 0x1000, c.memlen = 0x10, c.memrbf = "memrbf", c.wrdata = "", c.memwrf = "";
    c.turn_blsecdld_cfg_or_test = 0, c.turn_blsecdld_limit_incult = 0;
    c.test_bl_secdld_type = 0, c.test_bl_secdld_delay = 0;
    c.uuidrbf = "uuidrbf", c.efuserbf = "rbf.bin", c.efusebin = "e.bin";
    return c;
}

class FrameTextsTest : public FrontFixture, public ::testing::WithParamInterface<FrameTexts> {
protected:
    // Every line operation answers through this.
    void Answer(OpHook hook) { pl->onOp = std::move(hook); }
    bool Error(const std::string& text, std::int64_t line) const { return HasLine(text, Level::Error, line); }
};

TEST_P(FrameTextsTest, ResultLinesOnEveryPath) {
    const auto& t = GetParam();
    const bool viaRegistry = t.cmd == "getdldinfo"; // its work is the registry's size collection

    // Line number out of range.
    CmdArgs outOfRange = FullRecord(4);
    EXPECT_EQ(do_main(t.cmd, outOfRange), SharedDefs::LineNoNumError);
    EXPECT_TRUE(Error(t.msgName + " failed, ret=0x00002002", 4)) << Dump();
    EXPECT_TRUE(HasLine("do_main: cmd " + t.cmd, Level::Info, 4)) << Dump();

    // Success.
    capture->clear();
    CmdArgs ok = FullRecord(1);
    EXPECT_EQ(do_main(t.cmd, ok), 0);
    if (!t.finishText.empty()) {
        EXPECT_TRUE(HasLine(t.finishText, Level::Info, 1)) << Dump();
    }
    EXPECT_EQ(HasLine("tProductLine.UnLockLine finish", Level::Info, 1), t.unlockFinish) << Dump();
    EXPECT_TRUE(LinesWith(" failed").empty()) << Dump();
    if (viaRegistry) return;

    // A code other than 0, passed through unchanged.
    capture->clear();
    Answer([](const std::string&, ParaArgs&) { return 0x1234; });
    CmdArgs code = FullRecord(2);
    EXPECT_EQ(do_main(t.cmd, code), 0x1234);
    EXPECT_TRUE(Error(t.msgName + " failed, ret=0x00001234", 2)) << Dump();
    if (!t.finishText.empty()) {
        EXPECT_TRUE(LinesWith(t.finishText).empty());
    }

    // A failure inside the operation: LineExceptError, the line released.
    capture->clear();
    Answer([](const std::string&, ParaArgs&) -> int { throw std::runtime_error("port vanished"); });
    CmdArgs boom = FullRecord(3);
    EXPECT_EQ(do_main(t.cmd, boom), SharedDefs::LineExceptError);
    EXPECT_TRUE(Error(t.msgName + " except, ret=0x00002004", 3)) << Dump();
    EXPECT_FALSE(pl->Busy(3));
    EXPECT_EQ(HasLine("tProductLine.UnLockLine finish", Level::Info, 3), t.unlockFinish);
}

INSTANTIATE_TEST_SUITE_P(DeviceCommands, FrameTextsTest, ::testing::ValuesIn(Commands()),
                         [](const auto& info) { return info.param.cmd; });

using FrameKinds = FrontFixture;

TEST_F(FrameKinds, ValueErrorAndFatalErrorAreToldApartByTheConnectionCommands) {
    pl->onOp = [](const std::string& op, ParaArgs&) -> int {
        if (op == "BurnAg" || op == "IdleSyncDetect") throw std::invalid_argument("baud 12x");
        throw BurnCore::FatalError("no agent");
    };
    CmdArgs c = FullRecord(0);

    testing::internal::CaptureStdout();
    EXPECT_EQ(do_main("burnag", c), SharedDefs::LineExceptError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "baud 12x\n") << "printed, not logged";
    EXPECT_TRUE(LinesWith(" except, ret=").empty()) << Dump();
    // The command still ends with its closing line.
    EXPECT_NE(capture->lines().back().text.find("burnag failed: line 0, step exception, ret=0x2004"),
              std::string::npos)
        << Dump();

    EXPECT_EQ(do_main("detect", c), SharedDefs::LineExceptError);
    EXPECT_TRUE(HasLine("\n A value error occurred: baud 12x", Level::Critical, std::nullopt)) << Dump();

    EXPECT_EQ(do_main("query_agdld", c), SharedDefs::LineExceptError);
    EXPECT_TRUE(HasLine("\n A fatal error occurred: no agent", Level::Critical, std::nullopt)) << Dump();

    // burn has one kind: a FatalError is an ordinary failure there.
    EXPECT_EQ(do_main("burn", c), SharedDefs::LineExceptError);
    EXPECT_TRUE(HasLine("burn except, ret=0x00002004", Level::Error, 0)) << Dump();
    EXPECT_FALSE(pl->Busy(0));
}

TEST_F(FrameKinds, RecordChecksComeBeforeTheLineNumber) {
    CmdArgs q;
    q.lineid = 99;
    EXPECT_EQ(do_main("query_agdld", q), SharedDefs::ParameterError);
    EXPECT_TRUE(HasLine("query_agdld failed, ret=0x00000002", Level::Error, 99)) << Dump();
    EXPECT_EQ(do_main("rst2dldboot", q), SharedDefs::ParameterError);
    EXPECT_TRUE(HasLine("rst2dldboot failed, tRst2DldInfo not exist, ret=0x00000002", Level::Error, 99));
    EXPECT_EQ(do_main("getdldinfo", q), SharedDefs::ParameterError);
    EXPECT_TRUE(HasLine("getdldinfo failed, ret=0x00000002", Level::Error, 99));
    EXPECT_TRUE(pl->Calls().empty());
}

TEST_F(FrameKinds, HostObjectsTravelByReference) {
    CmdArgs c = FullRecord(0);
    EXPECT_EQ(do_main("query_agdld", c), 0);
    EXPECT_EQ(c.tQueryAgDld->GetAgDldValid(), 1) << "the line wrote into the host's own record";

    EXPECT_EQ(do_main("getdldinfo", c), 0);
    EXPECT_EQ(c.tdldinfo->dld_size_dict.at("line0"), 10);

    c.termode_v = 3;
    EXPECT_EQ(do_main("termode", c), 0);
    EXPECT_EQ(pl->Line(0)->LastArgs().termode_v, 3);
    EXPECT_EQ(pl->Line(0)->LastArgs().LineId, 0);
}

TEST_F(FrameKinds, AFailedCommandEndsWithItsOperationsClosingLine) {
    pl->onOp = [](const std::string&, ParaArgs&) -> int {
        BurnCore::SetFailureNote("burn failed: line 0, port /dev/ttyUSB0, step loader sync, ret=0x1011");
        return SharedDefs::AgentBootSyncErr;
    };
    CmdArgs c = FullRecord(0);
    EXPECT_EQ(do_main("burn", c), SharedDefs::AgentBootSyncErr);
    const auto lines = capture->lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().text.find("step loader sync, ret=0x1011, Thread0["), std::string::npos) << Dump();

    // A note left by an earlier command is not repeated by the next.
    BurnCore::SetFailureNote("stale");
    pl->onOp = [](const std::string&, ParaArgs&) { return 5; };
    EXPECT_EQ(do_main("memread", c), 5);
    EXPECT_EQ(Dump().find("stale"), std::string::npos);
}

// The frame is where a line operation's value becomes the command's result:
// a refusal (1) and negative values get named codes, with the failed line
// naming the code and the operation's own note keeping the raw value.
TEST_F(FrameKinds, ValuesAHostWouldMisreadBecomeNamedCodes) {
    const struct {
        int raw;
        int result;
    } cases[] = {{1, SharedDefs::LPCmdNackErr},
                 {-1, SharedDefs::DevResultNotCodeErr},
                 {INT_MIN, SharedDefs::DevResultNotCodeErr},
                 {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        capture->clear();
        const std::string note = "sysreset failed: line 0, step SysReset, ret=" + std::to_string(c.raw);
        pl->onOp = [&](const std::string&, ParaArgs&) {
            BurnCore::SetFailureNote(note);
            return c.raw;
        };
        CmdArgs args = FullRecord(0);
        EXPECT_EQ(do_main("sysreset", args), c.result);
        EXPECT_TRUE(HasLine(BurnCore::FailedText("sysreset", c.result), Level::Error, 0)) << Dump();
        EXPECT_TRUE(HasLine(note, Level::Error, 0)) << Dump();
    }
}

// A host's break reaches the command running when it is asked for, never
// the next one.
TEST_F(FrameKinds, ABreakAskedBetweenCommandsDoesNotBreakTheNext) {
    auto op = [](bool askNow) {
        return [askNow](const std::string&, ParaArgs&) -> int {
            if (askNow) BurnCore::RequestUserBreak();
            try {
                SharedDefs::CheckUserBreak(); // as a download's exchange does
                return 0;
            } catch (const SharedDefs::UserBreak&) {
                return SharedDefs::DownloadBreakError;
            }
        };
    };
    CmdArgs c = FullRecord(0);
    pl->onOp = op(true);
    EXPECT_EQ(do_main("burn", c), SharedDefs::DownloadBreakError);
    EXPECT_FALSE(pl->Busy(0));
    BurnCore::RequestUserBreak(); // while no command runs
    pl->onOp = op(false);
    EXPECT_EQ(do_main("burn", c), 0);
}

// A stop asked once the caller's command began (the command line's run
// opens its scope before its signal set-up, then calls the command) is not
// dropped by the command's own start: the command ends with the break before
// its operation, and its line stays free.
TEST_F(FrameKinds, AStopAskedAsTheCommandBeganIsNotDropped) {
    bool ran = false;
    pl->onOp = [&](const std::string&, ParaArgs&) {
        ran = true;
        return 0;
    };
    CmdArgs c = FullRecord(0);
    {
        SharedDefs::BreakScope run;
        BurnCore::RequestUserBreak();
        EXPECT_EQ(do_main("burn", c), SharedDefs::DownloadBreakError);
    }
    EXPECT_FALSE(ran);
    EXPECT_FALSE(pl->Busy(0));
    EXPECT_TRUE(HasLine(BurnCore::FailedText("burn", SharedDefs::DownloadBreakError), Level::Error, 0)) << Dump();
    EXPECT_FALSE(LinesWith("step start, ret=0x99 (download break)").empty()) << Dump();
}

TEST_F(FrameKinds, BusyLineIsRefusedWithoutRelease) {
    CmdArgs c = FullRecord(2);
    auto line = pl->GetLineById(2);
    ASSERT_EQ(pl->TryLockLine(*line), 0); // another command holds line 2
    const int releasesBefore = pl->Releases();
    EXPECT_EQ(do_main("memread", c), SharedDefs::LineBusyError);
    EXPECT_TRUE(HasLine("memread failed, ret=0x00002003", Level::Error, 2)) << Dump();
    EXPECT_EQ(pl->Releases(), releasesBefore);
    EXPECT_TRUE(pl->Busy(2)) << "the holder keeps its claim";
    EXPECT_TRUE(pl->Line(2)->Calls().empty());
}

// Refused before the operation: the command still ends with one closing
// line, in the command's own name, with no port for a line that has none and
// no "too large" for a negative number.
TEST_F(FrameKinds, ARefusalBeforeTheOperationEndsWithOneClosingLine) {
    auto held = pl->GetLineById(2);
    ASSERT_EQ(pl->TryLockLine(*held), 0);
    const struct {
        std::int64_t lineid;
        const char* cmd;
        int result;
        std::string closing;
    } cases[] = {
        {4, "burnag", SharedDefs::LineNoNumError,
         "burnag failed: line 4, step line check, ret=0x2002 (line 4 is not one of lines 0 to 3, linenum = 4); name "
         "a line from 0 to 3 with --lineid"},
        {-1, "flasherase", SharedDefs::LineNoNumError,
         "flasherase failed: line -1, step line check, ret=0x2002 (line -1 is not one of lines 0 to 3"},
        {2, "memread", SharedDefs::LineBusyError, "memread failed: line 2, step line claim, ret=0x2003 (line busy)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        capture->clear();
        CmdArgs args = FullRecord(c.lineid);
        EXPECT_EQ(do_main(c.cmd, args), c.result);
        ASSERT_FALSE(capture->lines().empty());
        EXPECT_NE(capture->lines().back().text.find(c.closing), std::string::npos) << Dump();
        EXPECT_EQ(LinesWith(" failed: line").size(), 1u) << Dump();
        EXPECT_TRUE(LinesWith("too large").empty()) << Dump();
    }
}

} // namespace
