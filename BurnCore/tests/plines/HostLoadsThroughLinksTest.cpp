// A host program that reaches the tool's libraries under another name than
// their own files: a link to each library, a linked folder, a relative
// LD_LIBRARY_PATH from the library folder or from another one. The host
// lies in a folder of its own, so only the loader's search finds the
// libraries, and every way still runs the external reset, through the
// reaper beside the libraries' real files, and burns its board.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport/Files.h"
#include "TestSupport/Shell.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

TEST(HostLoadsThroughLinks, EveryWayRunsTheExternalReset) {
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    TestSupport::TempDir top;
    // A link to each library file (no reaper among them), and one to the folder.
    const fs::path links = top.Path("links"), linked = top.Path("linked"), hostDir = top.Path("host");
    fs::create_directories(links);
    fs::create_directories(hostDir);
    for (const auto& e : fs::directory_iterator(bin)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos)
            fs::create_symlink(e.path(), links / name);
    }
    fs::create_directory_symlink(bin, linked);
    const fs::path host = hostDir / "linehost";
    fs::copy_file(bin / "linehost", host);

    TestSupport::TempDir tool;
    tool.Write("PRMgrCfg.json", "{\"product_sets\": []}");
    tool.Write("agentboot.bin", std::string(3000, 'a'));
    tool.Write("bootloader.bin", std::string(12000, 'b'));

    struct Way {
        const char* name;
        fs::path cwd;
        std::string libraryPath;
    };
    const Way ways[] = {
        {"a link to each library", top.Path(), links.string()},
        {"a linked folder", top.Path(), linked.string()},
        {"LD_LIBRARY_PATH=. in the library folder", links, "."},
        {"a relative LD_LIBRARY_PATH from another folder", hostDir, "../links"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TestSupport::SimBoardProcess board({"--fault", "hold:agent.data:1", "--quiet-ms", "10000"});
        tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                     "\n[agentboot]\nagpath = agentboot.bin\n"
                                     "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n"
                                     "[system]\nsysloadskip = 1\n"
                                     "[control]\ndetect = 0\nexternreset = " BURN_EXTERNRESET_PATH "\n"
                                     "[storage_cfg]\nopt_storage_list = ap_flash\n");
        TestSupport::ShellProcess run("cd " + Quoted(way.cwd.string()) + " && LD_LIBRARY_PATH=" +
                                      Quoted(way.libraryPath) + " exec " + Quoted(host.string()) + " --cfgfile " +
                                      Quoted(tool.Path("config.ini")) + " --lines 1 --tooldir " + Quoted(tool.Path()) +
                                      " --log " + Quoted(tool.Path("linehost.log")));
        std::string output;
        while (const auto line = run.ReadLine()) {
            output += *line + "\n";
            if (line->rfind("busy line 0:", 0) != 0) continue;
            ASSERT_TRUE(board.WaitFor("held")) << output;
            board.Release();
        }
        EXPECT_EQ(run.Wait(), 0) << output << TestSupport::ReadString(tool.Path("linehost.log")).substr(0, 20000);
        EXPECT_EQ(board.Await("power-cycle").size(), 1u) << "the external reset did not reach the board";
        EXPECT_TRUE(board.Violations().empty());
    }
}

} // namespace
