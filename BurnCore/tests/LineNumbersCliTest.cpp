// Lines keep their numbers: with ports for lines 0 and 2 only, a command for
// line 1 is refused before any board sees a byte, and line 2 burns the board
// on its own port (never the one at its position in the line list).
#include <gtest/gtest.h>

#include <string>

#include "CmdLineProgram.h"
#include "TestSupport/SimBoardProcess.h"

namespace BurnCore::Testing {

TEST_F(CmdLineProgram, LinesAreFoundByNumberNotByPosition) {
    TestSupport::SimBoardProcess board0, board2;
    ConfigureBoardLine(board0.Port());
    tool.Write("config.ini", "[config]\nlinenum = 3\nline_0_com = " + board0.Port() +
                                 "\nline_2_com = " + board2.Port() +
                                 "\n[bootloader]\nblloadskip = 1\n"
                                 "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                 "[control]\nexternreset = dummy\n"
                                 "[storage_cfg]\nopt_storage_list = ap_flash\n");

    auto r = Run("--lineid 1 burn");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("line 1 has no port: line_1_com is not configured"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ret=0x2002"), std::string::npos) << r.output;
    EXPECT_TRUE(board0.Events("port-open").empty());
    EXPECT_TRUE(board2.Events("port-open").empty());

    r = Run("--lineid 2 burn");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Burn OK!"), std::string::npos) << r.output;
    EXPECT_TRUE(SystemBurned(board2));
    EXPECT_TRUE(board0.Events("port-open").empty()) << "line 2 never touches the board of line 0";

    // A port named on the command line serves a line that has none.
    board2.PowerCycle();
    const auto opensBefore = board2.Events("port-open").size();
    r = Run("--lineid 1 --port " + board2.Port() + " burn");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(board2.WaitFor("port-open", opensBefore + 1));
    EXPECT_TRUE(board0.Events("port-open").empty());

    r = Run("--lineid 0 burn");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(SystemBurned(board0));

    board0.Stop();
    board2.Stop();
    EXPECT_TRUE(board0.Violations().empty());
    EXPECT_TRUE(board2.Violations().empty());
}

} // namespace BurnCore::Testing
