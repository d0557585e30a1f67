// The eFuse read-back file of the command line on the simulated board: its
// "line<N>_" prefix goes before the file's own name, in the folder the name
// gives; a folder that is not there, or that takes no new file, is refused
// before the board's port is opened; an earlier file survives a read or a
// write that fails, and a library hard-linked at the name keeps its bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "CmdLineProgram.h"
#include "TestSupport/OtherUser.h"
#include "TestSupport/Shell.h"
#include "TestSupport/SimBoardProcess.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

TEST_F(CmdLineProgram, EFuseReadBackFileKeepsTheFolderOfItsName) {
    TestSupport::SimBoardProcess board;
    ConfigureBoardLine(board.Port());
    fs::create_directory(File("sub"));
    fs::create_directory(File("abs"));
    const struct {
        std::string given;
        const char* written;
    } cases[] = {
        {"efuse.bin", "line0_efuse.bin"},
        {"sub/rb.bin", "sub/line0_rb.bin"},
        {File("abs") + "/rb.bin", "abs/line0_rb.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        board.PowerCycle();
        const auto r = Run("efuseread --efuserbf '" + c.given + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        ASSERT_TRUE(fs::exists(File(c.written))) << r.output;
        EXPECT_EQ(fs::file_size(File(c.written)), 148u);
    }
    EXPECT_FALSE(fs::exists(File("line0_sub")));
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

TEST_F(CmdLineProgram, EFuseReadBackFolderThatIsNotThereIsRefusedBeforeTheBoard) {
    TestSupport::SimBoardProcess board;
    ConfigureBoardLine(board.Port());
    tool.Write("plain", "a file, not a folder");
    const struct {
        const char* given;
        const char* says;
    } cases[] = {
        {"nodir/rb.bin", "efuseread efuserbf(nodir/line0_rb.bin) refused, the folder nodir does not exist"},
        {"plain/rb.bin", "efuseread efuserbf(plain/line0_rb.bin) refused, plain is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const auto r = Run(std::string("efuseread --efuserbf ") + c.given);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        // The closing line's hint is about the read-back file, not the inputs.
        EXPECT_NE(r.output.find("name a read-back file of its own"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("an image or key file is missing"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(File("nodir")));
    EXPECT_TRUE(board.Events("port-open").empty()) << "the refused read opened the board's port";
}

// The read-back file a failed read or write leaves: the earlier one, byte for
// byte, and no temporary file beside it.
TEST_F(CmdLineProgram, EFuseReadThatFailsKeepsTheEarlierReadBackFile) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "SIGXFSZ is not the program's own under ThreadSanitizer";
#endif
    const struct {
        const char* what;
        std::vector<std::string> board;
        const char* limit; // a shell command before the program
        const char* says;
    } cases[] = {
        {"a write under a file-size limit of nothing", {}, "ulimit -f 0", "File too large"},
        {"a read the agent refuses", {"--fault", "nack:efuseread:1:0x82"}, "true", "EfuseRead"},
    };
    const std::string earlier(135, '\x5a');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::SimBoardProcess board(c.board);
        ConfigureBoardLine(board.Port());
        tool.Write("line0_rb.bin", earlier);
        const auto r = TestSupport::RunShell("cd '" + tool.Path() + "' && " + c.limit + " && LD_LIBRARY_PATH='" +
                                             tool.Path() + "' exec ./BurnCore efuseread --efuserbf rb.bin");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(tool.Read("line0_rb.bin"), earlier);
        for (const auto& entry : fs::directory_iterator(tool.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".line0_rb.bin"), std::string::npos) << entry.path();
        EXPECT_TRUE(board.WaitFor("port-open")) << "the board was never asked";
    }
}

// As a user without root's bypass of permissions, in a folder that takes no
// new file: neither an earlier read-back file that anyone may write nor a
// hard link of another file at the name is written in place; the
// read is refused before the board's port is opened, naming the file, and
// its closing line speaks of the read-back file.
TEST_F(CmdLineProgram, EFuseReadBackInAFolderThatTakesNoNewFileIsRefusedBeforeTheBoard) {
    TestSupport::SimBoardProcess board;
    ConfigureBoardLine(board.Port());
    tool.Write("other.bin", std::string(4096, 'o'));
    fs::create_directory(File("ro"));
    ASSERT_EQ(::link(File("other.bin").c_str(), File("ro/line0_lib.bin").c_str()), 0);
    tool.Write("ro/line0_rb.bin", std::string(135, 'm'));
    for (const char* file : {"other.bin", "ro/line0_rb.bin"}) ASSERT_EQ(::chmod(File(file).c_str(), 0666), 0);
    ASSERT_EQ(::chmod(File("ro").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(tool.Path().c_str(), 0777), 0); // the run's own log goes there
    const struct {
        const char* given;
        std::string says;
    } cases[] = {
        {"ro/rb.bin", "read-back file ro/line0_rb.bin cannot be written: cannot create a file beside ro/line0_rb.bin: "
                      "Permission denied"},
        {"ro/lib.bin", "read-back file ro/line0_lib.bin cannot be written: ro/line0_lib.bin has 2 hard links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const std::string out = File("run.out");
        const auto status = TestSupport::ExitStatusAsOtherUser([&] {
            const std::string command =
                Command(std::string("efuseread --efuserbf ") + c.given) + " >'" + out + "' 2>&1";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            return 127;
        });
        if (!status) {
            ::chmod(File("ro").c_str(), 0755);
            GTEST_SKIP() << TestSupport::kNoOtherUser;
        }
        const std::string output = tool.Read("run.out");
        EXPECT_EQ(*status, 1) << output;
        EXPECT_NE(output.find("input check: " + c.says), std::string::npos) << output;
        EXPECT_NE(output.find("name a read-back file of its own"), std::string::npos) << output;
    }
    ::chmod(File("ro").c_str(), 0755);
    EXPECT_EQ(tool.Read("other.bin"), std::string(4096, 'o'));
    EXPECT_EQ(tool.Read("ro/line0_rb.bin"), std::string(135, 'm'));
    EXPECT_EQ(std::distance(fs::directory_iterator(File("ro")), fs::directory_iterator()), 2) << "a file was left";
    EXPECT_TRUE(board.Events("port-open").empty()) << "a refused read opened the board's port";
}

} // namespace
