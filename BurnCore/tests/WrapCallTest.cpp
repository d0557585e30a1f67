// The wrap-call entry and the "WrapCall" command: context checks, the exact
// CmdStr match, the frame around the three queries, and a response that
// never carries an earlier call's answer.
#include <gtest/gtest.h>

#include "BurnCore/DoMain.h"
#include "FrontFakes.h"

using namespace FrontTest;
using BurnCore::do_main;
using BurnCore::WrapCallMain;
using Journal::Level;
using SharedDefs::CmdArgs;

namespace {

// Each test gets one fresh context in `ctx`, and every `CmdArgs` built by `Call` points at it, so
// a later call could still see an earlier call's answer; several tests check that it does not.
class WrapCall : public FrontFixture {
protected:
    // Builds the arguments for one call and sets the command string on the shared context; the
    // line defaults to 0, and the context is set on every `CmdArgs` this helper builds.
    CmdArgs Call(const std::string& cmdStr, std::optional<std::int64_t> lineid = 0) {
        CmdArgs c;
        c.lineid = lineid;
        c.tWrapCallCtx = ctx;
        ctx->SetCmdStr(cmdStr);
        return c;
    }
    // The operation answers the bytes it was given, or code.
    void Answer(std::vector<std::uint8_t> bytes, int code = 0) {
        // The fake operation ignores the operation name and writes the captured bytes into the
        // context it receives through `ParaArgs`. That is how `WrapCallMain` hands its context on
        // to the operation.
        pl->onOp = [bytes, code](const std::string&, ParaArgs& a) {
            a.tWrapCallCtx->SetCallRspBytes(bytes);
            return code;
        };
    }
    std::shared_ptr<SharedDefs::WrapCallCtxClass> ctx = std::make_shared<SharedDefs::WrapCallCtxClass>();
};

TEST_F(WrapCall, EachQueryReachesItsOperationAndAnswersInTheContext) {
    // Each pair maps a `CmdStr` to the operation name the fake line records, and the two can
    // differ in case or prefix: "FetchChipId" reaches "FetchChipID".
    const std::vector<std::pair<std::string, std::string>> table{
        {"FetchChipId", "FetchChipID"},
        {"FetchFbDevVer", "FetchFbDevVer"},
        {"TryChkChocFlxChipId", "WCLTryChkChocFlxChipId"}};
    Answer({0xCA, 0xFE});
    for (const auto& [cmdStr, op] : table) {
        CmdArgs c = Call(cmdStr, 1);
        EXPECT_EQ(WrapCallMain(c), 0) << cmdStr;
        EXPECT_EQ(pl->Line(1)->Calls().back(), op);
        EXPECT_EQ(ctx->GetCallRspBytes(), (SharedDefs::HostBytes{0xCA, 0xFE}));
        EXPECT_TRUE(HasLine("WrapCallMain CmdStr " + cmdStr, Level::Info, 1)) << Dump();
    }
    // Only the first two queries log a success line; the third is checked to log none.
    EXPECT_TRUE(HasLine("FetchChipID success", Level::Info, 1));
    EXPECT_TRUE(HasLine("FetchFbDevVer success", Level::Info, 1));
    EXPECT_TRUE(LinesWith("TryChkChocFlxChipId success").empty());
    EXPECT_FALSE(pl->Busy(1));
}

TEST_F(WrapCall, ContextAndNameAreChecked) {
    CmdArgs none;
    EXPECT_EQ(WrapCallMain(none), SharedDefs::ParameterError);
    // The test expects a call without a context to come back with `lineid` set to this value, and
    // the error is logged under it.
    EXPECT_EQ(none.lineid, 4294967295);
    EXPECT_TRUE(HasLine("WrapCall failed, tWrapCallCtx invalid, sret=0x00000002", Level::Error, 4294967295));

    CmdArgs empty = Call("");
    EXPECT_EQ(WrapCallMain(empty), SharedDefs::ParameterError);
    EXPECT_TRUE(HasLine("WrapCall failed, tWrapCallCtx.CmdStr invalid, ret=0x00000002", Level::Error, 0));

    // Case matters; an unknown name is refused and touches nothing.
    ctx->SetCallRspBytes(SharedDefs::HostBytes{1, 2, 3});
    // "FetchChipID" is an operation name, not a `CmdStr`; the match is exact, so it is refused.
    CmdArgs wrongCase = Call("FetchChipID");
    EXPECT_EQ(WrapCallMain(wrongCase), SharedDefs::ParameterError);
    EXPECT_TRUE(HasLine("WrapCallMain: unknown CmdStr FetchChipID, ret=0x00000002", Level::Error, 0)) << Dump();
    EXPECT_EQ(pl->Line(0), nullptr);
    // A name refused this way leaves the earlier answer in place.
    EXPECT_EQ(ctx->GetCallRspBytes(), (SharedDefs::HostBytes{1, 2, 3}));
}

TEST_F(WrapCall, ARefusedOrFailedQueryNeverReturnsTheEarlierAnswer) {
    Answer({0x11});
    CmdArgs ok = Call("FetchChipId");
    ASSERT_EQ(WrapCallMain(ok), 0);
    ASSERT_EQ(ctx->GetCallRspBytes().size(), 1u);

    // Out of range: refused, and the old answer is gone.
    CmdArgs far = Call("FetchChipId", 4);
    EXPECT_EQ(WrapCallMain(far), SharedDefs::LineNoNumError);
    EXPECT_TRUE(HasLine("FetchChipID failed, ret=0x00002002", Level::Error, 4)) << Dump();
    EXPECT_TRUE(ctx->GetCallRspBytes().empty());

    // The operation fails without answering.
    ASSERT_EQ(WrapCallMain(ok), 0);
    // Returns an error code without writing any bytes.
    pl->onOp = [](const std::string&, ParaArgs&) { return SharedDefs::RspDataLenErr; };
    CmdArgs fails = Call("FetchFbDevVer");
    EXPECT_EQ(WrapCallMain(fails), SharedDefs::RspDataLenErr);
    EXPECT_TRUE(ctx->GetCallRspBytes().empty());
    EXPECT_TRUE(HasLine("FetchFbDevVer failed, ret=0x000000a0", Level::Error, 0));

    // A throwing operation is mapped to `LineExceptError`.
    pl->onOp = [](const std::string&, ParaArgs&) -> int { throw std::runtime_error("no reply"); };
    CmdArgs throws = Call("FetchChipId");
    EXPECT_EQ(WrapCallMain(throws), SharedDefs::LineExceptError);
    EXPECT_TRUE(HasLine("FetchChipID except, ret=0x00002004", Level::Error, 0));
    EXPECT_FALSE(pl->Busy(0));
}

TEST_F(WrapCall, TheDoMainCommandReportsTheOutcome) {
    CmdArgs noCtx;
    noCtx.lineid = 0;
    // With no context, `do_main` logs only its own summary line, carrying the code `WrapCallMain`
    // returned.
    EXPECT_EQ(do_main("WrapCall", noCtx), SharedDefs::ParameterError);
    EXPECT_TRUE(HasLine("WrapCall failed, ret=0x00000002", Level::Error, 0));

    // An empty answer still counts as success.
    Answer({});
    CmdArgs ok = Call("TryChkChocFlxChipId");
    EXPECT_EQ(do_main("WrapCall", ok), 0);
    // The test expects the success summary at the `Error` level.
    EXPECT_TRUE(HasLine("WrapCall success", Level::Error, 0)) << Dump();

    pl->onOp = [](const std::string&, ParaArgs&) -> int { throw std::runtime_error("no reply"); };
    CmdArgs boom = Call("FetchChipId");
    EXPECT_EQ(do_main("WrapCall", boom), SharedDefs::LineExceptError);
    EXPECT_TRUE(HasLine("FetchChipID except, ret=0x00002004", Level::Error, 0));
    // Both lines are expected: the operation's "except" line first, then `do_main`'s summary
    // carrying the same code.
    EXPECT_TRUE(HasLine("WrapCall failed, ret=0x00002004", Level::Error, 0));

    CmdArgs noName = Call("");
    EXPECT_EQ(do_main("WrapCall", noName), SharedDefs::ParameterError);
    EXPECT_TRUE(HasLine("WrapCall failed, tWrapCallCtx.CmdStr invalid, ret=0x00000002", Level::Error, 0));
}

} // namespace
