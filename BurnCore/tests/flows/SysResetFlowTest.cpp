// The system reset on a recording line: whether the reset command answers,
// fails or breaks off with an exception, the line forgets its board's state
// (board status, agent status, loader sync), so the next command connects
// from scratch.
#include <stdexcept>

#include <gtest/gtest.h>

#include "FakeFlowLine.h"
#include "SharedDefs/ErrorCodes.h"
#include "flows/SingleOps.h"

using namespace FlowsTest;

namespace {

TEST(SysResetFlow, TheLineForgetsItsBoardWhateverTheResetAnswers) {
    struct Case {
        const char* name;
        std::function<int()> call;
        bool throws;
    };
    const Case cases[] = {
        {"answered", [] { return 0; }, false},
        {"failed", [] { return SharedDefs::LPCmdNackErr; }, false},
        {"broke off", []() -> int { throw std::runtime_error("port gone"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFlowLine line;
        ParaArgs args = LineArgs();
        if (c.throws)
            EXPECT_THROW(BurnCore::Flows::SysReset(line, args, c.call), std::runtime_error);
        else
            (void)BurnCore::Flows::SysReset(line, args, c.call);
        EXPECT_EQ(line.Only({"SetBoardStatusNotReset", "UpdateStatAfterReset"}),
                  (std::vector<std::string>{"SetBoardStatusNotReset", "UpdateStatAfterReset"}));
    }
}

} // namespace
