// A host program that logs through the tool's own logging configuration
// (loghost, through do_main): a file output named after a file the
// configuration names (the agent, an image body, the configuration itself),
// in any mode, writes nothing there, even before the host's first
// configuration load; the board gets the data as the file held it, and the
// host's other output gets the lines. The data file of a memory write, which
// the host names only with its call, is refused before the board when a log
// output of the run is named after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CmdLineProgram.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

class HostLogOutputs : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        fs::copy_file(bin / "loghost", File("loghost"));
    }
    TestSupport::ShellRun Host(const std::string& args) const {
        return TestSupport::RunShell("cd '" + tool.Path() + "' && LD_LIBRARY_PATH='" + tool.Path() +
                                     "' exec ./loghost " + args + " 2>&1");
    }
};

bool Holds(const std::vector<std::uint8_t>& region, std::size_t at, const std::string& bytes) {
    return region.size() >= at + bytes.size() &&
           std::equal(bytes.begin(), bytes.end(), region.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

TEST_F(HostLogOutputs, NoOutputOfAHostWritesAFileTheRunReads) {
    std::string data(4096, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + 5);
    const struct {
        const char* kind;
        const char* name; // the log output's file, in the tool folder
        const char* mode;
        const char* cmd;  // run after setcfgfile and loadpara
    } cases[] = {
        {"agent", "agentboot.bin", "a", "burnag"},
        {"body", "system.bin", "w", "burnone:system"},
        {"body", "system.bin", "a", "burnone:system"},
        {"configuration", "config.ini", "w", "burnone:system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ", mode " + c.mode + ", " + c.cmd);
        TestSupport::SimBoardProcess board;
        ConfigureBoardLine(board.Port());
        tool.Write("data.bin", data);
        fs::remove(File("good.log"));
        tool.Write("logging.conf", "[root]\nlevel = DEBUG\nhandlers = bad, good\n"
                                   "[handler_bad]\nkind = file\nfilename = " +
                                       std::string(c.name) + "\nmode = " + c.mode +
                                       "\n[handler_good]\nkind = file\nfilename = good.log\nmode = w\ndelay = 1\n");
        const std::string before = tool.Read(c.name);
        const auto r = Host(std::string("config.ini ") + c.cmd);
        EXPECT_EQ(r.status, 0) << r.output << tool.Read("good.log").substr(0, 8000);
        EXPECT_EQ(tool.Read(c.name), before) << "the file changed";
        EXPECT_NE(r.output.find("--- Logging error --- "), std::string::npos) << r.output;
        EXPECT_NE(tool.Read("good.log").find("loadpara"), std::string::npos) << "the other output goes on";
        board.Stop();
        const std::string kind = c.kind;
        if (kind == "agent") {
            EXPECT_EQ(board.Region("rom.body").size(), before.size()) << "the agent as it was";
        } else {
            EXPECT_TRUE(SystemBurned(board));
        }
        EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    }
}

// A host that loads through do_init or do_LoadParaToArg before its first
// "loadpara", the configuration "loadpara" loads or one of its own: those
// loads pass the same step, so a log output named after the body or the
// configuration they load, in a mode that empties or grows it, writes nothing
// there, and the burn gets the body as it was.
TEST_F(HostLogOutputs, ALoadBeforeLoadparaKeepsTheOutputsOffTheRunsFiles) {
    // The host's own configuration: the board line's, with a body of its own.
    ConfigureBoardLine("/dev/null");
    std::string hostCfg = tool.Read("config.ini");
    hostCfg.replace(hostCfg.find("system.bin"), 10, "host.bin");
    std::string hostBody(64 * 1024, '\0');
    for (std::size_t i = 0; i < hostBody.size(); ++i) hostBody[i] = static_cast<char>(i * 31 + 3);
    const struct {
        const char* before; // the --before of the host: entry[=its configuration]
        const char* name;   // the log output's file, in the tool folder
        const char* mode;
    } cases[] = {
        {"init", "system.bin", "w"},
        {"init", "config.ini", "a"},
        {"loadtoarg", "system.bin", "w"},
        {"loadtoarg", "config.ini", "a"},
        {"init=host.ini", "host.bin", "w"},
        {"loadtoarg=host.ini", "host.bin", "w"},
        {"loadtoarg=host.ini", "host.ini", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + ", " + c.name + ", mode " + c.mode);
        TestSupport::SimBoardProcess board;
        ConfigureBoardLine(board.Port());
        tool.Write("host.ini", hostCfg);
        tool.Write("host.bin", hostBody);
        fs::remove(File("good.log"));
        tool.Write("logging.conf", "[root]\nlevel = DEBUG\nhandlers = bad, good\n"
                                   "[handler_bad]\nkind = file\nfilename = " +
                                       std::string(c.name) + "\nmode = " + c.mode +
                                       "\n[handler_good]\nkind = file\nfilename = good.log\nmode = w\ndelay = 1\n");
        const std::string before = tool.Read(c.name);
        const auto r = Host(std::string("--before ") + c.before + " config.ini burnone:system");
        EXPECT_EQ(r.status, 0) << r.output << tool.Read("good.log").substr(0, 8000);
        const std::string entry = std::string(c.before).substr(0, std::string(c.before).find('='));
        EXPECT_NE(r.output.find(entry + " ret=0x00000000"), std::string::npos) << r.output;
        EXPECT_EQ(tool.Read(c.name), before) << "the file changed";
        EXPECT_NE(r.output.find("--- Logging error --- "), std::string::npos) << r.output;
        EXPECT_NE(tool.Read("good.log").find("loadpara"), std::string::npos) << "the other output goes on";
        board.Stop();
        EXPECT_TRUE(SystemBurned(board));
        EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    }
}

// The data file of a memory write is named only by the call, after the
// host's log outputs have started writing: one named after it is refused at
// the input check, nothing reaches the board, and a good data file is
// written as it is.
TEST_F(HostLogOutputs, AMemoryWriteOfALogFileIsRefusedBeforeTheBoard) {
    std::string data(4096, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + 5);
    for (const char* mode : {"a", "w"}) {
        SCOPED_TRACE(mode);
        TestSupport::SimBoardProcess board;
        ConfigureBoardLine(board.Port());
        tool.Write("data.bin", data);
        tool.Write("good.bin", data);
        tool.Write("logging.conf", std::string("[root]\nlevel = DEBUG\nhandlers = bad, console\n"
                                               "[handler_console]\nkind = console\n"
                                               "[handler_bad]\nkind = file\nfilename = data.bin\nmode = ") +
                                       mode + "\n");
        const auto r = Host("config.ini memwrite:fe000:data.bin memwrite:ff000:good.bin");
        EXPECT_NE(r.output.find("memwrite ret=0x00000002"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("input check: memory write data data.bin is a log file of this run"),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("memwrite ret=0x00000000"), std::string::npos) << r.output;
        board.Stop();
        const auto mem = board.Region("mem");
        EXPECT_TRUE(Holds(mem, 0xff000, data)) << "the good file as it was";
        EXPECT_TRUE(Holds(mem, 0xfe000, std::string(0x1000, '\0'))) << "nothing of the refused one";
        EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    }
}

} // namespace
