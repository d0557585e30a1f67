// The read-back names of memory and flash UUID reads (host commands through
// do_main), checked before the board is touched: a missing folder, a folder
// or FIFO in the file's place, a hard link of another file, the
// configuration in use; each refusal names the file, its closing line speaks
// of the read-back file, the board's port is never opened and every file
// keeps its bytes. A good name reads as before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "BurnCore/DoMain.h"
#include "FreshToolState.h"
#include "setup/ToolState.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/Logging.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using SharedDefs::CmdArgs;

class ReadBackBeforeBoard : public ::testing::Test {
protected:
    void SetUp() override {
        BurnCore::Testing::FreshToolState();
        dir.Write("agentboot.bin", std::string(3000, 'a'));
        dir.Write("system.bin", std::string(2000, 's'));
    }
    void TearDown() override { BurnCore::ToolState::Instance().ResetForTests(); }

    int Configure(std::int64_t lineid, const std::string& port, const std::string& more = "") {
        CmdArgs set;
        set.cfgfile = dir.Write("config.ini", "[config]\nlinenum = " + std::to_string(lineid + 1) + "\nline_" +
                                                  std::to_string(lineid) + "_com = " + port + "\n" + more +
                                                  "[agentboot]\nagpath = agentboot.bin\n"
                                                  "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                                  "[control]\ndetect = 0\nexternreset = dummy\nmsg_waittime = 10\n"
                                                  "[storage_cfg]\nopt_storage_list = ap_flash\n");
        if (const int rc = BurnCore::do_main("setcfgfile", set)) return rc;
        CmdArgs load;
        return BurnCore::do_main("loadpara", load);
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture cap;
};

TEST_F(ReadBackBeforeBoard, ABadReadBackNameIsRefusedBeforeTheBoard) {
    constexpr std::int64_t kLine = 21; // the registry keeps its lines for the process
    TestSupport::SimBoardProcess board;
    ASSERT_EQ(Configure(kLine, board.Port()), 0) << cap.Text();
    const std::string library = dir.Write("libTool.so", std::string(3000, 'L'));
    ASSERT_EQ(::link(library.c_str(), dir.Path("linked.bin").c_str()), 0);
    fs::create_directory(dir.Path("folder.bin"));
    const std::string config = dir.Read("config.ini");
    const std::string fileHint = "name a read-back file of its own in a folder that exists";
    const struct {
        std::string name;
        int code;
        std::string says; // after "read-back file <name> cannot be written: "
        std::string hint; // in the closing line
    } cases[] = {
        {dir.Path("nodir/rb.bin"), SharedDefs::FileNotExistErr, "the folder " + dir.Path("nodir") + " does not exist",
         fileHint},
        {dir.Path("folder.bin"), SharedDefs::FileNotExistErr, dir.Path("folder.bin") + " is a folder", fileHint},
        {TestSupport::MakeFifo(dir.Path("fifo.bin")), SharedDefs::FileNotExistErr,
         dir.Path("fifo.bin") + " is a FIFO", fileHint},
        {dir.Path("linked.bin"), SharedDefs::FileNotExistErr, dir.Path("linked.bin") + " has 2 hard links", fileHint},
        {dir.Path("config.ini"), SharedDefs::ParameterError,
         dir.Path("config.ini") + " is the configuration in use " + dir.Path("config.ini"),
         "this one is an input of the run and is never overwritten"},
    };
    for (const char* cmd : {"memread", "flash_uuid_rd"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(cmd) + " " + c.name);
            cap.clear();
            CmdArgs read;
            read.lineid = kLine;
            read.memaddr = 0x840000;
            read.memlen = 0x100;
            read.memrbf = c.name;
            read.uuidrbf = c.name;
            EXPECT_EQ(BurnCore::do_main(cmd, read), c.code) << cap.Text();
            EXPECT_TRUE(cap.Contains("input check: read-back file " + c.name + " cannot be written: " + c.says))
                << cap.Text();
            EXPECT_TRUE(cap.Contains(c.hint)) << cap.Text();
            EXPECT_FALSE(cap.Contains("an image or key file is missing")) << cap.Text();
        }
    }
    EXPECT_EQ(dir.Read("libTool.so"), std::string(3000, 'L'));
    EXPECT_EQ(dir.Read("config.ini"), config);
    EXPECT_FALSE(fs::exists(dir.Path("nodir")));
    EXPECT_TRUE(board.Events("port-open").empty()) << "a refused read opened the board's port";

    // The same reads with good names go to the board.
    CmdArgs read;
    read.lineid = kLine;
    read.memaddr = 0x840000;
    read.memlen = 0x100;
    read.memrbf = dir.Path("mem.bin");
    read.uuidrbf = dir.Path("uuid.bin");
    EXPECT_EQ(BurnCore::do_main("memread", read), 0) << cap.Text();
    EXPECT_EQ(BurnCore::do_main("flash_uuid_rd", read), 0) << cap.Text();
    EXPECT_EQ(fs::file_size(dir.Path("mem.bin")), 0x100u);
    EXPECT_GT(fs::file_size(dir.Path("uuid.bin")), 0u);
    board.Stop();
    EXPECT_TRUE(board.WaitFor("port-open"));
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

// A read-back named after a file the loaded configuration names (a body, a
// key, the agent) or after the data file of an earlier memory write: refused
// at the input check with the file named, the board's port never opened, the
// file byte for byte as it was. The list is the one the log outputs keep off.
TEST_F(ReadBackBeforeBoard, AReadBackNeverReplacesAFileTheRunReads) {
    constexpr std::int64_t kLine = 22;
    TestSupport::SimBoardProcess board;
    dir.Write("bl_priv.key", "private key text");
    dir.Write("bl_pub.key", "public key text");
    ASSERT_EQ(Configure(kLine, board.Port(), "[security]\nprivkeyfile = bl_priv.key\npubkeyfile = bl_pub.key\n"), 0)
        << cap.Text();
    const std::string data = dir.Write("data.bin", std::string(16, 'd'));
    {
        CmdArgs write; // refused at its address; its data file is noted all the same
        write.lineid = kLine;
        write.memaddr = 0x1FFFFFFFFLL;
        write.wrdata = "";
        write.memwrf = data;
        EXPECT_NE(BurnCore::do_main("memwrite", write), 0);
    }
    const char* kinds[][2] = {{"body", "system.bin"},
                              {"private key", "bl_priv.key"},
                              {"public key", "bl_pub.key"},
                              {"agent", "agentboot.bin"},
                              {"memory write data", "data.bin"}};
    for (const char* cmd : {"memread", "flash_uuid_rd"}) {
        for (const auto& [kind, name] : kinds) {
            SCOPED_TRACE(std::string(cmd) + ", the " + kind);
            cap.clear();
            const std::string path = dir.Path(name), before = dir.Read(name);
            CmdArgs read;
            read.lineid = kLine;
            read.memaddr = 0x840000;
            read.memlen = 0x100;
            read.memrbf = path;
            read.uuidrbf = path;
            EXPECT_EQ(BurnCore::do_main(cmd, read), SharedDefs::ParameterError) << cap.Text();
            EXPECT_TRUE(cap.Contains("input check: read-back file " + path + " cannot be written: " + path +
                                     " is the input " + path))
                << cap.Text();
            EXPECT_TRUE(cap.Contains("this one is an input of the run and is never overwritten")) << cap.Text();
            EXPECT_EQ(dir.Read(name), before);
        }
    }
    board.Stop();
    EXPECT_TRUE(board.Events("port-open").empty()) << "a refused read opened the board's port";
    EXPECT_TRUE(board.Violations().empty());
}

// A memory read by 64 KB blocks names its range by flash and offset: a range
// that no flash window holds whole is refused before the board, with a line
// and a closing line that give the range, the windows in force and what to
// do; a range inside the AP window is read, each block whole.
TEST_F(ReadBackBeforeBoard, ABlockReadOutsideEveryFlashWindowIsRefusedBeforeTheBoard) {
    constexpr std::int64_t kLine = 23;
    TestSupport::SimBoardProcess board;
    ASSERT_EQ(Configure(kLine, board.Port()), 0) << cap.Text();
    const std::string windows = "does not lie within one flash window (AP 0x800000-0xc00000, CP 0x8800000-0x8800000)";
    const struct {
        std::int64_t addr, len;
        std::string why;
    } cases[] = {
        {0x100000, 0x10000, "64 KB block read of 0x10000 bytes at 0x100000 " + windows},
        {0xbf0000, 0x20000, "64 KB block read of 0x20000 bytes at 0xbf0000 " + windows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        cap.clear();
        CmdArgs read;
        read.lineid = kLine;
        read.memaddr = c.addr;
        read.memlen = c.len;
        read.memrbf = dir.Path("blocks.bin");
        read.flhstep64k = 1;
        EXPECT_EQ(BurnCore::do_main("memread", read), SharedDefs::ParameterError) << cap.Text();
        EXPECT_TRUE(cap.Contains("input check: " + c.why)) << cap.Text();
        EXPECT_TRUE(cap.Contains("MemRead failed: line 23, port " + board.Port() + ", step input check, ret=0x2 (" +
                                 c.why +
                                 "); give memaddr and memlen that lie within one flash window (the windows follow "
                                 "ap_flash_size, cp_flash_base_addr and cp_flash_size under [storage_cfg]), or leave "
                                 "flhstep64k out to read memory outside the flash"))
            << cap.Text();
    }
    EXPECT_FALSE(fs::exists(dir.Path("blocks.bin")));
    EXPECT_TRUE(board.Events("port-open").empty()) << "a refused read opened the board's port";

    CmdArgs read;
    read.lineid = kLine;
    read.memaddr = 0x840000;
    read.memlen = 0x20000;
    read.memrbf = dir.Path("blocks.bin");
    read.flhstep64k = 1;
    EXPECT_EQ(BurnCore::do_main("memread", read), 0) << cap.Text();
    EXPECT_EQ(fs::file_size(dir.Path("blocks.bin")), 0x20000u);
    board.Stop();
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
}

} // namespace
